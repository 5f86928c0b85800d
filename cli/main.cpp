// korvel-update: one press of the update button, from a terminal.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/press_end_record.h"
#include "cli/programmer_lock.h"
#include "cli/settings_choice.h"
#include "cli/station/event_front_end.h"
#include "cli/station/run_station.h"
#include "cli/station/station_orders.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "cli/udev_rule.h"
#include "image/firmware_image.h"
#include "serial/open_failure.h"
#include "serial/port_list.h"
#include "serial/traced_port.h"
#include "services/adapter_latency.h"
#include "services/check_words.h"
#include "services/open_failure_words.h"
#include "services/printable_text.h"
#include "services/report_file.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "settings/settings_file.h"
#include "update/check_procedure.h"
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
    if (!options.udevRulePort.empty())
        return PrintUdevRule(options.udevRulePort, options.anySerial, StationPortRoots());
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
    std::unique_ptr<CStationOrders> station;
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
    // A slow adapter is no failure, but worth a word before the road rather than a long wait:
    // what it costs the road the press has chosen.
    frontEnd.SetRoadChosen([&](ERoad road) {
        if (const std::string note = AdapterLatencyNote(portName, road); !note.empty())
            say(note);
    });
    events.SetPort(portName);
    // One road a programmer: another press on this adapter (under another name, or from before
    // a re-plug) keeps it, and this one leaves the line alone.
    const CProgrammerLock lock(portName, StationPortRoots());
    if (!lock.Problem().empty())
        say(lock.Problem());
    // On the very device the first press has open, the port's own refusal says it, naming who.
    std::error_code noDevice;
    const std::string device = std::filesystem::canonical(portName, noDevice).string();
    if (!lock.Held() && (noDevice || FindOtherOpeners(device).empty())) {
        const std::string line = "Another korvel-update is updating the programmer on this "
                                 "adapter (" +
                                 lock.Identity() + "): nothing was sent to " +
                                 PrintableText(portName) + ".";
        say(line);
        events.End(ERoadResult::kFailed, kExitNotCompleted, line);
        return kExitNotCompleted;
    }
    const std::string adapter = AdapterWords(portName, StationPortRoots());
    const auto started = std::chrono::steady_clock::now();
    // A record that lost lines is said last, and a completed road with it is no success: the
    // line that keeps the record relies on it.
    const auto recorded = [&](int exitCode) {
        if (events.ReportFailure().empty())
            return exitCode;
        std::fprintf(stderr, "korvel-update: %s\n",
                     ReportFailureText(options.reportFile, events.ReportFailure()).c_str());
        return exitCode == kExitCompleted ? int(kExitNotCompleted) : exitCode;
    };
    const auto keepEnd = [&](ERoadResult result, int exitCode, const std::string& detail) {
        KeepPressEnd(events, MakePressEnd(frontEnd, portName, adapter, result, detail, started),
                     result, exitCode, detail, options.journal);
        return recorded(exitCode);
    };
    // How a press or a check that the user stopped ends: one line on where it stood.
    const auto endStopped = [&]() {
        std::string how = StopRequestName();
        if (how.empty() && station)
            how = station->StopName();
        const std::string line = frontEnd.InterruptedWords(how);
        say(line);
        return line;
    };
    // What went wrong and what to do, for a press or a check that did not get through.
    const auto summaryOf = [&](const SPressOutcome& outcome) {
        // A key line with nothing after it is a port name of its own (the press runs on it and
        // fails to open), but "cannot open ''" would not tell the user where the name came from.
        if (portName.empty())
            return PrintableText(settingsFile) +
                   " names no port (its COM_PORT= line is empty): give one "
                   "with --port NAME, or write it after COM_PORT=.";
        return frontEnd.Summary(portName, outcome);
    };

    if (options.check) {
        const SCheckOutcome check = RunCheck(portName, &events, trace.get(), &stop);
        InstallFrontEnd(nullptr);
        // A check's record: what a press would do, or why nothing answered.
        const auto keepCheck = [&](ERoadResult result, int exitCode, const std::string& detail) {
            SPressEnd end = MakePressEnd(frontEnd, portName, adapter, result, detail, started);
            end.kind = EPressEndKind::kCheck;
            end.road = RoadOf(check.programmer.road);
            if (check.programmer.road == ERoadChoice::kTransfer)
                end.firmwareBefore = "bootloader";
            else if (check.programmer.firmwareVersion != 0)
                end.firmwareBefore = std::to_string(check.programmer.firmwareVersion);
            if (result == ERoadResult::kCompleted)
                end.message = CheckVerdict(check);
            events.EndCheck(result, exitCode, detail, check, PressEndFields(end));
            KeepInJournal(end, options.journal);
            return recorded(exitCode);
        };
        if (stop.load() && !Answered(check))
            return keepCheck(ERoadResult::kStopped, kExitInterrupted, endStopped());
        frontEnd.ShowHeldTexts();
        events.ReleaseHeld();
        const bool answered = Answered(check);
        // Worded before the check's own line goes on the status line, which it would read.
        const std::string summary = answered ? std::string() : summaryOf(check.press);
        events.SetWindowText(CheckVerdict(check));
        if (!summary.empty())
            say(summary);
        return keepCheck(answered ? ERoadResult::kCompleted : ERoadResult::kFailed,
                         answered ? kExitCompleted : kExitNotCompleted, summary);
    }

    const SPressOutcome outcome = RunUpdate(portName, &events, trace.get(), &stop);
    InstallFrontEnd(nullptr);
    // A road that completed before the stop took effect completed: that is what to report.
    if (stop.load() && !outcome.upgraded)
        return keepEnd(ERoadResult::kStopped, kExitInterrupted, endStopped());
    frontEnd.ShowHeldTexts();
    events.ReleaseHeld();
    if (outcome.upgraded)
        return keepEnd(ERoadResult::kCompleted, kExitCompleted, "");
    const std::string summary = summaryOf(outcome);
    if (!summary.empty())
        say(summary);
    return keepEnd(ERoadResult::kFailed, kExitNotCompleted, summary);
}
