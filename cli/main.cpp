// korvel-update: one press of the update button, from a terminal.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/settings_choice.h"
#include "cli/station/event_front_end.h"
#include "cli/station/run_station.h"
#include "cli/station/station_link.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "serial/traced_port.h"
#include "services/adapter_latency.h"
#include "services/open_failure_words.h"
#include "services/printable_text.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "settings/settings_file.h"
#include "update/update_procedure.h"

namespace {

// Columns of the port list: the name, then the device it stands for.
constexpr std::size_t kNameColumn = 40;
constexpr std::size_t kDeviceColumn = 17;

std::string PadRight(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

int ListPorts()
{
    const auto ports = ListSerialPorts(StationPortRoots());
    if (ports.empty())
        std::printf("No serial ports found.\n");
    // The name to give as --port first; then what the port is, or why it is no choice.
    for (const auto& port : ports) {
        std::string line = PrintableText(port.name);
        if (port.device != port.name)
            line = PadRight(line, kNameColumn) + " -> " + PrintableText(port.device);
        std::string about = PrintableText(port.description);
        if (!port.usbId.empty())
            about += (about.empty() ? "" : " ") + std::string("[") + port.usbId + "]";
        if (port.refusal != EOpenFailureKind::kNone)
            about = "refused: " + RefusalWords(port.refusal);
        if (!about.empty())
            line = PadRight(line, kNameColumn + kDeviceColumn) + "  " + about;
        std::printf("%s\n", line.c_str());
    }
    return kExitCompleted;
}

}   // namespace

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    SCliOptions options;
    std::string error;
    if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "korvel-update: %s\nTry 'korvel-update --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitCompleted;
    }
    if (options.showVersion) {
        std::fputs(VersionText("korvel-update").c_str(), stdout);
        return kExitCompleted;
    }
    if (options.listPorts)
        return ListPorts();
    if (IsStation(options))
        return RunStation(options);

    std::unique_ptr<CWireTraceFile> trace;
    if (!options.traceFile.empty()) {
        trace = std::make_unique<CWireTraceFile>(options.traceFile);
        if (!trace->IsOpen()) {
            std::fprintf(stderr, "korvel-update: cannot write the trace %s: %s\n",
                         PrintableText(options.traceFile).c_str(), trace->Error().c_str());
            return kExitUsage;
        }
    }

    std::atomic<bool> stop{false};
    CatchStopRequests(&stop);
    CCliFrontEnd frontEnd(options.answer, options.progress, &stop);
    // The events of the press: for --report, and to the station when this is one of its roads.
    CEventFrontEnd events(frontEnd, &stop);
    std::unique_ptr<CStationLink> station;
    if (!OpenPressEvents(options, &stop, frontEnd, events, &station))
        return kExitUsage;
    InstallFrontEnd(&events);
    // What the user is told beside the wire bytes goes into the trace too, so a trace sent in
    // with a report says why the press ended as it did.
    const auto say = [&](const std::string& line) {
        frontEnd.Note(line);
        if (trace)
            trace->OnNote(line);
    };

    std::string portName = options.portName;
    std::string settingsFile = kSettingsFileName;
    if (portName.empty()) {
        // As the window does at start-up, from the file a window keeps.
        const std::string perUserFile = UserSettingsFile();
        if (options.userSettings && perUserFile.empty()) {
            std::fprintf(
                stderr,
                "korvel-update: --user-settings: this system keeps no per-user settings file; the "
                "window keeps firmware_updater.ini in the folder it starts in.\n");
            return kExitUsage;
        }
        const SSettingsChoice choice = ChooseSettingsFile(options.userSettings, perUserFile);
        settingsFile = choice.file;
        say(choice.line);
        const SSettingsRead settings = ReadSettingsFile(settingsFile);
        if (!settings.found) {
            if (!settings.problem.empty())
                say(settings.problem);
            AppMessageBox(kSettingsDefaultText, kBoxOk);
        }
        portName = StartingPortName(settings);
    }

    UsableImage();
    // Said first, before the press: whoever is about to update a real programmer learns that
    // this build cannot. (Not into the trace: that is the wire's record.)
    if (FirmwareBuildInfo().isDemonstration)
        frontEnd.Note(kDemonstrationImageText);
    // A slow adapter is no failure, but worth a word before the press rather than a long wait.
    if (const std::string note = AdapterLatencyNote(portName); !note.empty())
        say(note);
    events.SetPort(portName);
    const SPressOutcome outcome = RunUpdate(portName, &events, trace.get(), &stop);
    InstallFrontEnd(nullptr);
    // A road that completed before the stop took effect completed: that is what to report.
    if (stop.load() && !outcome.upgraded) {
        std::string how = StopRequestName();
        if (how.empty() && station)
            how = station->StopName();
        const std::string line = frontEnd.InterruptedLine(how);
        say(line);
        events.End(ERoadResult::kStopped, kExitInterrupted, line);
        return kExitInterrupted;
    }
    frontEnd.ShowHeldTexts();
    events.ReleaseHeld();
    if (outcome.upgraded) {
        events.End(ERoadResult::kCompleted, kExitCompleted, "");
        return kExitCompleted;
    }
    // A key line with nothing after it is a port name of its own (the press runs on it and
    // fails to open), but "cannot open ''" would not tell the user where the name came from.
    std::string summary = frontEnd.Summary(portName, outcome);
    if (portName.empty())
        summary = PrintableText(settingsFile) +
                  " names no port (its COM_PORT= line is empty): give one "
                  "with --port NAME, or write it after COM_PORT=.";
    if (!summary.empty())
        say(summary);
    events.End(ERoadResult::kFailed, kExitNotCompleted, summary);
    return kExitNotCompleted;
}
