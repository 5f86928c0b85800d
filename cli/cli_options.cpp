/*
 * Turns the argument list into an SCliOptions that main can act on, and supplies the help text. A
 * table ties each option to a small handler, and ParseCommandLine applies that table to a scratch
 * SParsing. ParseCliOptions then derives the fields that depend on several options and refuses
 * combinations that contradict each other or would have no effect. The help text is written by
 * hand apart from the table, so a change to an option has to be made in both.
 */
#include "cli/cli_options.h"

#include "cli/platform_help.h"
#include "services/command_line.h"
#include "services/window_texts.h"

// Builds the whole help text afresh on each call, splicing the platform's strings between fixed
// literals. kSettingsUsage lands inside the brackets after "--port NAME", so it has to read as an
// alternative or be empty, and kPortHelp follows the option column directly, so its first line
// needs no indent of its own.
std::string UsageText()
{
    // The first literal is made a std::string because two char arrays cannot be joined with +.
    // Each later + then has a string on its left.
    return HelpWithDemonstrationNotice(
        std::string("Usage: korvel-update [--port NAME") + kSettingsUsage +
        "] [--yes | --no] [--trace FILE]\n"
        "                     [--no-progress] [--report FILE] [--journal]\n"
        "       korvel-update --port NAME --port NAME... | --all | --watch [--yes | --no]\n"
        "                     [--report FILE]\n"
        "       korvel-update --check [--port NAME]... [--all] [--trace FILE] [--report FILE]\n"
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
        "  --check         only say what a press would do on each port (the bootloader\n"
        "                  road, the socket road, already in the bootloader, no more\n"
        "                  updates, or no answer): asks the programmer's state and\n"
        "                  version, sends nothing else; exit 0 when every one answered\n"
        "  --list-ports    list the serial ports of this machine and exit\n"
        "  --udev-rule PORT  print the udev rule that starts korvel-update@.service when the\n"
        "                  adapter now at PORT is plugged in (its vendor id, product id and\n"
        "                  serial number) and keeps ModemManager off it, and exit\n"
        "  --any-serial    with --udev-rule: for any adapter with the same ids\n"
        "  -V, --version   the version and the firmware this build carries\n"
        "  -h, --help      this help\n"
        "A value may also follow its option after \"=\" (--report=FILE); none may be empty.\n"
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
        "Exit status: 0 the update completed, 1 it did not (the last status line says why)\n"
        "or the --report file could not be written (the last line on stderr says why),\n"
        "2 bad usage, 130 stopped by the user. A station exits with 0 only when every road\n"
        "completed and its report was written.\n");
}

namespace {

// The command line as it is read, before the options that depend on each other are judged.
struct SParsing {
    // The handlers write straight into this. --port appends, so repeated ports keep their order,
    // while the other options with a value assign. progress starts true and is the one field a
    // flag switches off. portName and answer are not set by any handler; they are filled in after
    // the parse.
    SCliOptions options;
    // Kept apart from no, and out of options, so that giving both can still be noticed. A single
    // answer field would keep just the last one written.
    bool yes = false;
    bool no = false;
};

// korvel-update's options: a new one is one line here (and its words in UsageText).
const std::vector<SCommandOption<SParsing>> kCliOptions = {
    {"--port", "-p", kTakesValue,
     [](SParsing& p, const std::string& v) { p.options.ports.push_back(v); }},
    {"--all", nullptr, kFlag, [](SParsing& p, const std::string&) { p.options.allPorts = true; }},
    {"--watch", nullptr, kFlag, [](SParsing& p, const std::string&) { p.options.watch = true; }},
    {"--check", nullptr, kFlag, [](SParsing& p, const std::string&) { p.options.check = true; }},
    {"--report", nullptr, kTakesValue,
     [](SParsing& p, const std::string& v) { p.options.reportFile = v; }},
    {"--events-fd", nullptr, kTakesValue,
     [](SParsing& p, const std::string& v) { p.options.eventsPipe = v; }},
    {"--yes", "-y", kFlag, [](SParsing& p, const std::string&) { p.yes = true; }},
    {"--no", "-n", kFlag, [](SParsing& p, const std::string&) { p.no = true; }},
    {"--trace", nullptr, kTakesValue,
     [](SParsing& p, const std::string& v) { p.options.traceFile = v; }},
    {"--user-settings", nullptr, kFlag,
     [](SParsing& p, const std::string&) { p.options.userSettings = true; }},
    {"--no-progress", nullptr, kFlag,
     [](SParsing& p, const std::string&) { p.options.progress = false; }},
    {"--udev-rule", nullptr, kTakesValue,
     [](SParsing& p, const std::string& v) { p.options.udevRulePort = v; }},
    {"--any-serial", nullptr, kFlag,
     [](SParsing& p, const std::string&) { p.options.anySerial = true; }},
    {"--journal", nullptr, kFlag,
     [](SParsing& p, const std::string&) { p.options.journal = true; }},
    {"--list-ports", nullptr, kFlag,
     [](SParsing& p, const std::string&) { p.options.listPorts = true; }},
    {"--help", "-h", kFlag, [](SParsing& p, const std::string&) { p.options.showHelp = true; }},
    {"--version", "-V", kFlag,
     [](SParsing& p, const std::string&) { p.options.showVersion = true; }},
};

}   // namespace

// Works on local copies and assigns *options at the very end, so a false return leaves the
// caller's options as they were. The checks run in order and the first that fails supplies the one
// error line.
bool ParseCliOptions(const std::vector<std::string>& args, SCliOptions* options, std::string* error)
{
    SParsing parsing;
    if (!ParseCommandLine(kCliOptions, args, &parsing, error))
        return false;
    // Refused in either order. These checks come before main looks at showHelp, so "--help --yes
    // --no" is bad usage too and prints no help.
    if (parsing.yes && parsing.no) {
        *error = "--yes and --no exclude each other";
        return false;
    }
    SCliOptions parsed = parsing.options;
    // Both being set is already ruled out, so the order of the tests does not matter: "-n" alone
    // gives kNo, and neither flag gives kAsk.
    parsed.answer = parsing.yes  ? EAnswerMode::kYes
                    : parsing.no ? EAnswerMode::kNo
                                 : EAnswerMode::kAsk;
    // main turns to a settings file only when portName is empty. With a port given,
    // --user-settings would be ignored without a word, so the pair is refused.
    const bool portGiven = !parsed.ports.empty();
    if (portGiven && parsed.userSettings) {
        *error = "--port and --user-settings exclude each other";
        return false;
    }
    // anySerial is used only when the udev rule is printed, so alone it would change nothing.
    if (parsed.anySerial && parsed.udevRulePort.empty()) {
        *error = "--any-serial goes with --udev-rule PORT";
        return false;
    }
    // Without --port this stays empty, which is what sends a single press to the settings file.
    if (!parsed.ports.empty())
        parsed.portName = parsed.ports.front();
    // Counts entries, not distinct names: "-p A" is a single press, "-p A -p A" already a station.
    // --all or --watch makes one even with no port named. main hands a station over before it
    // opens any trace file, so a trace asked for here would not be started by main.
    const bool station = parsed.ports.size() > 1 || parsed.allPorts || parsed.watch;
    if (station && !parsed.traceFile.empty()) {
        *error = "--trace follows one press: give it with one --port";
        return false;
    }
    // The value says where the events of one road's process go, so it cannot be combined with
    // options that start several roads.
    if (station && !parsed.eventsPipe.empty()) {
        *error = "--events-fd is for one port";
        return false;
    }
    // Both names are empty by default and so equal; the first test keeps a plain run from being
    // refused. With "--report log --trace log" two writers would share one file and mix JSON lines
    // with wire exchanges.
    if (!parsed.reportFile.empty() && parsed.reportFile == parsed.traceFile) {
        *error = "--report and --trace need files of their own";
        return false;
    }
    *options = parsed;
    return true;
}
