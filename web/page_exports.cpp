// What the page calls: its fixed texts (from the same template table the windows are built
// from), one press on the port the user chose, and one press on the simulated programmer.
// The press is the very procedure of every other front end; the page only shows it.

#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "image/firmware_image.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "serial/stoppable_port.h"
#include "serial/traced_port.h"
#include "services/press_end.h"
#include "services/road_progress.h"
#include "services/window_texts.h"
#include "sim/memory_port.h"
#include "sim/programmer_model.h"
#include "sim/virtual_clock.h"
#include "update/update_procedure.h"
#include "web/line_pacer.h"
#include "web/page_front_end.h"

namespace {

// The simulated programmer's offers: a firmware that takes the bootloader road, and one old
// enough for the socket road.
constexpr unsigned kBootloaderRoadVersion = 130;
constexpr unsigned kSocketRoadVersion = 120;

std::string JsonText(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
            continue;
        }
        json += c;
    }
    return json + "\"";
}

const SControlTemplate* FindControl(const SDialogTemplate& dialog, int id)
{
    const auto found =
        std::find_if(dialog.controls.begin(), dialog.controls.end(),
                     [id](const SControlTemplate& control) { return control.id == id; });
    return found == dialog.controls.end() ? nullptr : &*found;
}

std::string ControlText(const SDialogTemplate& dialog, int id)
{
    const SControlTemplate* control = FindControl(dialog, id);
    return control ? control->text : "";
}

std::string GroupText(const SDialogTemplate& dialog)
{
    for (const auto& control : dialog.controls)
        if (control.kind == EControlKind::kGroupBox)
            return control.text;
    return "";
}

// The About box's lines: its texts in template order.
std::string AboutLines(const SDialogTemplate& about)
{
    std::string json = "[";
    for (const auto& control : about.controls) {
        if (control.kind != EControlKind::kStaticText)
            continue;
        json += (json.size() > 1 ? "," : "") + JsonText(control.text);
    }
    return json + "]";
}

// "&About Downloader..." as a button says it: the mnemonic marker goes.
std::string WithoutMnemonic(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

std::string FirmwareText()
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", info.imageCrc32);
    return std::string("Carries ") + info.sourceFile +
           (info.isDemonstration ? " (the demonstration image, not a firmware release)" : "") +
           ", CRC-32 " + crc + ".";
}

struct SSimulatedPress {
    explicit SSimulatedPress(SSimConfig config) : model(std::move(config)), port(model, clock) {}
    CProgrammerModel model;
    CVirtualClock clock;
    CMemoryPort port;
};
std::unique_ptr<SSimulatedPress> g_lastSimulated;
// Set by the page's Stop: the press ends at its next exchange. Each road of the station view
// runs in a module instance of its own, so this is that road's alone.
std::atomic<bool> g_stop{false};

// What a press returns to the page.
constexpr int kPressFailed = 0;
constexpr int kPressUpgraded = 1;
constexpr int kPressStopped = 2;

int PressResult(const SPressOutcome& outcome)
{
    if (outcome.upgraded)
        return kPressUpgraded;
    return outcome.stopped ? kPressStopped : kPressFailed;
}
std::string g_text;   // what the last call that returns text returned

const char* Keep(std::string text)
{
    g_text = std::move(text);
    return g_text.c_str();
}

bool Equal(const std::uint8_t* actual, const std::uint8_t* expected, std::size_t size)
{
    return std::equal(actual, actual + size, expected);
}

}   // namespace

extern "C" {

// The page's fixed texts as JSON, and whether the build carries the demonstration image
// ("demonstration": its warning, "" for a release). Also makes the carried image usable, once,
// before any press.
EMSCRIPTEN_KEEPALIVE const char* KorvelPageTexts()
{
    (void)UsableImage();
    const SDialogTemplate* main = FindDialogTemplate(kDialogUpdater);
    const SDialogTemplate* about = FindDialogTemplate(kDialogAbout);
    if (!main || !about)
        return Keep("{}");
    return Keep(
        "{\"update\":" + JsonText(ControlText(*main, kControlUpdate)) +
        ",\"comSettings\":" + JsonText(ControlText(*main, kControlComSettings)) +
        ",\"statusGroup\":" + JsonText(GroupText(*main)) +
        ",\"statusLine\":" + JsonText(ControlText(*main, kControlStatusLine)) +
        ",\"ok\":" + JsonText(ControlText(*main, kControlOk)) +
        ",\"aboutEntry\":" + JsonText(WithoutMnemonic(LoadResourceString(kStringAboutEntry))) +
        ",\"aboutTitle\":" + JsonText(about->title) + ",\"aboutLines\":" + AboutLines(*about) +
        ",\"firmware\":" + JsonText(FirmwareText()) + ",\"demonstration\":" +
        JsonText(DemonstrationNotice()) + ",\"imageRecord\":" + JsonText(CarriedImageWords()) +
        ",\"completedBar\":" + JsonText(kRoadCompletedBarText) +
        ",\"roadPermille\":" + std::to_string(kWholeRoadPermille) + "}");
}

// Where the stop request lives in the module's memory. The page asks before a press and sets
// the byte to stop it at its next exchange, never inside a frame: calling into the module while
// a press waits would be a second call into a stack Asyncify has unwound.
EMSCRIPTEN_KEEPALIVE std::atomic<bool>* KorvelStopRequest()
{
    static_assert(sizeof(std::atomic<bool>) == 1 && std::atomic<bool>::is_always_lock_free);
    return &g_stop;
}

// One press on the port the page registered under `portName`: 1 when a road completed, 2 when
// the page stopped it, 0 when it failed.
EMSCRIPTEN_KEEPALIVE int KorvelPressPort(const char* portName)
{
    (void)UsableImage();   // a station's instance has shown no texts before its press
    g_stop = false;
    CPageFrontEnd frontEnd;
    const SPressOutcome outcome = RunUpdate(portName, &frontEnd, nullptr, &g_stop);
    if (!outcome.stopped)
        frontEnd.ShowDetail(*portName ? portName : "the port", outcome);
    return PressResult(outcome);
}

// One press on a simulated programmer made for it: the socket road or the bootloader road, at
// the line's speed or at once; returns as KorvelPressPort does.
EMSCRIPTEN_KEEPALIVE int KorvelPressSimulated(int socketRoad, int paced)
{
    (void)UsableImage();
    g_stop = false;
    SSimConfig config;
    config.firmwareVersion = socketRoad ? kSocketRoadVersion : kBootloaderRoadVersion;
    g_lastSimulated = std::make_unique<SSimulatedPress>(config);
    SSimulatedPress& sim = *g_lastSimulated;

    CPageFrontEnd frontEnd;
    CLinePacer pacer(sim.clock, paced != 0);
    CStoppablePort stoppable(sim.port, g_stop);
    CTracedPort line(stoppable, pacer);
    SPressOutcome outcome;
    outcome.portOpened = true;
    outcome.upgraded = RunUpdateOn(
        line, [&sim](bool drop) { return sim.port.DropDtr(drop); }, &frontEnd);
    outcome.stopped = stoppable.Refused() && !outcome.upgraded;
    if (!outcome.stopped)
        frontEnd.ShowDetail("the simulated programmer", outcome);
    return PressResult(outcome);
}

// Whether the last simulated programmer holds the carried image where its road wrote it, for
// the detail line after a simulated press that completed.
EMSCRIPTEN_KEEPALIVE const char* KorvelSimulatedMemories()
{
    if (!g_lastSimulated)
        return Keep("");
    const CProgrammerModel& model = g_lastSimulated->model;
    const std::uint8_t* image = UsableImage();
    if (model.Config().firmwareVersion == kSocketRoadVersion) {
        const bool equal =
            Equal(model.chip.programMemory.data(), image, kProgramAreaSize) &&
            Equal(model.chip.eeprom.data(), image + kEepromAreaOffset, kEepromAreaSize);
        return Keep(equal ? "The chip in the simulated programmer's ZIP socket now holds the "
                            "carried firmware."
                          : "The chip in the simulated programmer's ZIP socket does not hold the "
                            "carried firmware.");
    }
    const bool equal = Equal(model.programMemory.data() + kBootloaderAreaSize,
                             image + kBootloaderAreaSize, kProgramAreaSize - kBootloaderAreaSize) &&
                       Equal(model.eeprom.data(), image + kEepromAreaOffset, kEepromAreaSize);
    return Keep(equal ? "The simulated programmer now holds the carried firmware."
                      : "The simulated programmer does not hold the carried firmware.");
}

}   // extern "C"
