#include "station/station_command_line.h"

#include <algorithm>

#include "services/command_line.h"

namespace {

struct SParsing {
    SStationOptions options;
    bool yes = false;
    bool no = false;
};

void Ignore(SParsing&, const std::string&) {}

}   // namespace

bool AsksForStation(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), kStationOption) != args.end();
}

bool ParseStationArguments(const std::vector<std::string>& args, SStationOptions* options,
                           std::string* error, const std::vector<SPassedOnOption>& passedOn)
{
    std::vector<SCommandOption<SParsing>> table = {
        {kStationOption, nullptr, kFlag, Ignore},
        // The launcher's option: the station keeps no settings file, so it changes nothing.
        {"--user-settings", nullptr, kFlag, Ignore},
        {"--port", "-p", kTakesValue,
         [](SParsing& p, const std::string& v) { p.options.ports.push_back(v); }},
        {"--all", nullptr, kFlag,
         [](SParsing& p, const std::string&) { p.options.allPorts = true; }},
        {"--watch", nullptr, kFlag,
         [](SParsing& p, const std::string&) { p.options.watch = true; }},
        {"--yes", "-y", kFlag, [](SParsing& p, const std::string&) { p.yes = true; }},
        {"--no", "-n", kFlag, [](SParsing& p, const std::string&) { p.no = true; }},
        {"--report", nullptr, kTakesValue,
         [](SParsing& p, const std::string& v) { p.options.reportFile = v; }},
    };
    for (const SPassedOnOption& option : passedOn)
        table.push_back({option.name, nullptr, option.takesValue, Ignore});
    SParsing parsing;
    parsing.options = *options;
    if (!ParseCommandLine(table, args, &parsing, error))
        return false;
    if (parsing.yes && parsing.no) {
        *error = "--yes and --no exclude each other";
        return false;
    }
    parsing.options.answer = parsing.yes  ? EStationAnswer::kYes
                             : parsing.no ? EStationAnswer::kNo
                                          : EStationAnswer::kAsk;
    parsing.options.stayOpen = true;
    *options = parsing.options;
    return true;
}
