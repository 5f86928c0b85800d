#include "cli/cli_options.h"

#include <algorithm>

#include "cli/platform_help.h"
#include "services/printable_text.h"

std::string UsageText()
{
    return std::string("Usage: korvel-update [--port NAME") + kSettingsUsage +
           "] [--yes | --no] [--trace FILE]\n"
           "                     [--no-progress] [--report FILE] [--journal]\n"
           "       korvel-update --port NAME --port NAME... | --all | --watch [--yes | --no]\n"
           "                     [--report FILE]\n"
           "       korvel-update --udev-rule PORT [--any-serial]\n"
           "       korvel-update --list-ports | --help | --version\n"
           "\n"
           "Brings a KORVEL programmer up to the firmware this program carries: one press of\n"
           "the update button of the window, from a terminal.\n"
           "\n"
           "  -p, --port NAME " +
           kPortHelp + "\n" + kSettingsHelp +
           "\n"
           "  -y, --yes       answer Yes to \"Put PIC 18F252 in ZIP socket...\" (programmers\n"
           "  -n, --no        with firmware 120 or lower), or No. Without either, asks when\n"
           "                  stdin is a terminal and answers No otherwise.\n"
           "  --trace FILE    write every byte sent and received to FILE, one exchange a line\n"
           "  --report FILE   append every status text, box, question, progress report and\n"
           "                  the end to FILE, one JSON object a line, for a record per unit\n"
           "  --journal       end with one structured record in the system's journal (also\n"
           "                  without it when stderr is the journal, as in "
           "korvel-update@.service)\n"
           "  --no-progress   no progress bar (it is drawn on stderr only when that is a "
           "terminal)\n"
           "  --list-ports    list the serial ports of this machine and exit\n"
           "  --udev-rule PORT  print the udev rule that starts korvel-update@.service when the\n"
           "                  adapter now at PORT is plugged in (its vendor id, product id and\n"
           "                  serial number) and keeps ModemManager off it, and exit\n"
           "  --any-serial    with --udev-rule: for any adapter with the same ids\n"
           "  -V, --version   the version and the firmware this build carries\n"
           "  -h, --help      this help\n"
           "\n"
           "A station updates several programmers at once, each port's road in a process of\n"
           "its own, and ends with a table: port, road, time, result.\n"
           "  -p, --port NAME given more than once: every port named, at the same time\n"
           "  --all           every port --list-ports offers\n"
           "  --watch         stays up and updates every adapter plugged in (again when it is\n"
           "                  plugged in again); with --all also those there at the start.\n"
           "                  Ctrl-C ends it: running roads stop at their next exchange.\n"
           "\n"
           "Status texts go to stdout, one a line; message boxes go to stderr, one a line, and a\n"
           "press that did not complete ends with one line there on what it means and what to "
           "do.\n" +
           kStopHelp +
           "\n\n"
           "Exit status: 0 the update completed, 1 it did not (the last status line says why),\n"
           "2 bad usage, 130 stopped by the user. A station exits with 0 only when every road\n"
           "completed.\n";
}

bool ParseCliOptions(const std::vector<std::string>& args, SCliOptions* options, std::string* error)
{
    SCliOptions parsed;
    bool answered = false;
    bool portGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size()) {
                *error = PrintableText(arg) + " needs a value";
                return false;
            }
            *into = args[++i];
            return true;
        };
        if (arg == "--port" || arg == "-p") {
            std::string port;
            if (!value(&port))
                return false;
            parsed.ports.push_back(port);
            portGiven = true;
        } else if (arg.rfind("--port=", 0) == 0) {
            parsed.ports.push_back(arg.substr(7));
            portGiven = true;
        } else if (arg == "--all") {
            parsed.allPorts = true;
        } else if (arg == "--watch") {
            parsed.watch = true;
        } else if (arg == "--report") {
            if (!value(&parsed.reportFile))
                return false;
        } else if (arg.rfind("--report=", 0) == 0) {
            parsed.reportFile = arg.substr(9);
        } else if (arg == "--events-fd") {
            if (!value(&parsed.eventsPipe))
                return false;
        } else if (arg == "--yes" || arg == "-y" || arg == "--no" || arg == "-n") {
            const EAnswerMode mode =
                (arg == "--yes" || arg == "-y") ? EAnswerMode::kYes : EAnswerMode::kNo;
            if (answered && parsed.answer != mode) {
                *error = "--yes and --no exclude each other";
                return false;
            }
            answered = true;
            parsed.answer = mode;
        } else if (arg == "--trace") {
            if (!value(&parsed.traceFile))
                return false;
        } else if (arg.rfind("--trace=", 0) == 0) {
            parsed.traceFile = arg.substr(8);
        } else if (arg == "--user-settings") {
            parsed.userSettings = true;
        } else if (arg == "--no-progress") {
            parsed.progress = false;
        } else if (arg == "--udev-rule") {
            if (!value(&parsed.udevRulePort))
                return false;
            if (parsed.udevRulePort.empty()) {
                *error = "--udev-rule needs a non-empty port name";
                return false;
            }
        } else if (arg == "--any-serial") {
            parsed.anySerial = true;
        } else if (arg == "--journal") {
            parsed.journal = true;
        } else if (arg == "--list-ports") {
            parsed.listPorts = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.showHelp = true;
        } else if (arg == "--version" || arg == "-V") {
            parsed.showVersion = true;
        } else {
            *error = "unknown argument \"" + PrintableText(arg) + "\"";
            return false;
        }
    }
    if (portGiven &&
        std::find(parsed.ports.begin(), parsed.ports.end(), "") != parsed.ports.end()) {
        *error = "--port needs a non-empty name";
        return false;
    }
    if (portGiven && parsed.userSettings) {
        *error = "--port and --user-settings exclude each other";
        return false;
    }
    if (parsed.anySerial && parsed.udevRulePort.empty()) {
        *error = "--any-serial goes with --udev-rule PORT";
        return false;
    }
    if (!parsed.ports.empty())
        parsed.portName = parsed.ports.front();
    const bool station = parsed.ports.size() > 1 || parsed.allPorts || parsed.watch;
    if (station && !parsed.traceFile.empty()) {
        *error = "--trace follows one press: give it with one --port";
        return false;
    }
    if (station && !parsed.eventsPipe.empty()) {
        *error = "--events-fd is for one port";
        return false;
    }
    if (!parsed.reportFile.empty() && parsed.reportFile == parsed.traceFile) {
        *error = "--report and --trace need files of their own";
        return false;
    }
    *options = parsed;
    return true;
}
