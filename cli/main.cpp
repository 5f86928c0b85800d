// korvel-update: one press of the update button, from a terminal.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/station/event_front_end.h"
#include "cli/station/port_watch.h"
#include "cli/station/station.h"
#include "cli/station/station_link.h"
#include "cli/stop_request.h"
#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "serial/traced_port.h"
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

int ListPorts()
{
    const auto ports = ListSerialPorts(StationDevRoot());
    if (ports.empty())
        std::printf("No serial ports found.\n");
    for (const auto& port : ports) {
        const std::string name = PrintableText(port.name);
        if (port.device == port.name)
            std::printf("%s\n", name.c_str());
        else
            std::printf("%-40s -> %s\n", name.c_str(), PrintableText(port.device).c_str());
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

    std::atomic<bool> stop {false};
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
        summary = std::string(kSettingsFileName) + " names no port (its COM_PORT= line is "
                  "empty): give one with --port NAME, or write it after COM_PORT=.";
    if (!summary.empty())
        say(summary);
    events.End(ERoadResult::kFailed, kExitNotCompleted, summary);
    return kExitNotCompleted;
}
