/*
 * Turns the station window's arguments into SStationOptions in one pass from argv[1]; the first
 * argument it cannot take ends the pass with a reason in `error` and no options. AsksForStation is
 * a scan of its own that looks for the exact option word and checks nothing else.
 */
#include "shell/qt/station_command_line.h"

#include <cstring>

namespace {

constexpr char kStationOption[] = "--station";

// `--name VALUE` or `--name=VALUE` at argv[*i]; advances past the value.
std::optional<std::string> ValueOf(const char* name, int argc, char** argv, int* i)
{
    const std::size_t length = std::strlen(name);
    const char* arg = argv[*i];
    if (std::strncmp(arg, name, length) != 0)
        return std::nullopt;
    if (arg[length] == '=')
        return std::string(arg + length + 1);
    // For `--portable` the character after `--port` is `a`, so there is no value and the caller
    // reports a missing port name; a bare `--port` as the last argument ends the same way.
    if (arg[length] != '\0' || *i + 1 >= argc)
        return std::nullopt;
    // Moves the caller's index onto the value, so that its loop goes on with the argument after
    // it. The value is taken as it stands, even when it begins with `--`.
    return std::string(argv[++*i]);
}

}   // namespace

bool AsksForStation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kStationOption) == 0)
            return true;
    return false;
}

std::optional<SStationOptions> ReadStationCommandLine(int argc, char** argv, std::string* error)
{
    SStationOptions options;
    options.stayOpen = true;
    bool yes = false, no = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == kStationOption || arg == "--user-settings") {
            continue;   // the station keeps no settings file
        } else if (arg == "--all") {
            options.allPorts = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--yes") {
            yes = true;
        } else if (arg == "--no") {
            no = true;
        } else if (arg.starts_with("--port")) {
            std::optional<std::string> port = ValueOf("--port", argc, argv, &i);
            if (!port || port->empty()) {
                *error = "--port needs a port name";
                return std::nullopt;
            }
            options.ports.push_back(*port);
        } else if (arg.starts_with("--report")) {
            std::optional<std::string> file = ValueOf("--report", argc, argv, &i);
            if (!file || file->empty()) {
                *error = "--report needs a file name";
                return std::nullopt;
            }
            options.reportFile = *file;
        } else {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Tested after the loop, so the order of the two does not matter.
    if (yes && no) {
        *error = "--yes and --no cannot both be given";
        return std::nullopt;
    }
    options.answer = yes ? EStationAnswer::kYes : no ? EStationAnswer::kNo : EStationAnswer::kAsk;
    return options;
}
