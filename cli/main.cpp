// korvel-update: one press of the update button, from a terminal.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/stop_request.h"
#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "serial/traced_port.h"
#include "services/open_failure_words.h"
#include "services/printable_text.h"
#include "services/program_version.h"
#include "settings/settings_file.h"
#include "update/update_procedure.h"

namespace {

void PrintVersion()
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    std::printf("korvel-update %s\n", kProgramVersion);
    std::printf("firmware: %s%s\n", info.sourceFile,
                info.isDemonstration ? " (demonstration image, not a release)" : "");
    std::printf("image: %zu bytes, CRC-32 of the usable image %08X\n", kImageSize,
                unsigned(info.imageCrc32));
}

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
    const auto ports = ListSerialPorts();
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

} // namespace

int main(int argc, char** argv)
{
    SCliOptions options;
    std::string error;
    if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "korvel-update: %s\n\n%s", error.c_str(), UsageText().c_str());
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitCompleted;
    }
    if (options.showVersion) {
        PrintVersion();
        return kExitCompleted;
    }
    if (options.listPorts)
        return ListPorts();

    std::unique_ptr<CWireTraceFile> trace;
    if (!options.traceFile.empty()) {
        trace = std::make_unique<CWireTraceFile>(options.traceFile);
        if (!trace->IsOpen()) {
            std::fprintf(stderr, "korvel-update: cannot write the trace %s: %s\n",
                         PrintableText(options.traceFile).c_str(), trace->Error().c_str());
            return kExitUsage;
        }
    }

    std::atomic<bool> stop {false};
    CatchStopRequests(&stop);
    CCliFrontEnd frontEnd(options.answer, options.progress, &stop);
    InstallFrontEnd(&frontEnd);
    // What the user is told beside the wire bytes goes into the trace too, so a trace sent in
    // with a report says why the press ended as it did.
    const auto say = [&](const std::string& line) {
        frontEnd.Note(line);
        if (trace)
            trace->OnNote(line);
    };

    std::string portName = options.portName;
    if (portName.empty()) {
        // As the window does at start-up: the settings file of the current directory.
        const SSettingsRead settings = ReadSettingsFile(kSettingsFileName);
        if (!settings.found) {
            if (!settings.problem.empty())
                say(settings.problem);
            AppMessageBox(kSettingsDefaultText, kBoxOk);
        }
        portName = StartingPortName(settings);
    }

    UsableImage();
    const SPressOutcome outcome = RunUpdate(portName, &frontEnd, trace.get(), &stop);
    InstallFrontEnd(nullptr);
    // A road that completed before the stop took effect completed: that is what to report.
    if (stop.load() && !outcome.upgraded) {
        say(frontEnd.InterruptedLine(StopRequestName()));
        return kExitInterrupted;
    }
    frontEnd.ShowHeldTexts();
    if (outcome.upgraded)
        return kExitCompleted;
    // A key line with nothing after it is a port name of its own (the press runs on it and
    // fails to open), but "cannot open ''" would not tell the user where the name came from.
    if (portName.empty())
        say(std::string(kSettingsFileName) + " names no port (its COM_PORT= line is "
            "empty): give one with --port NAME, or write it after COM_PORT=.");
    else if (const std::string summary = frontEnd.Summary(portName, outcome); !summary.empty())
        say(summary);
    return kExitNotCompleted;
}
