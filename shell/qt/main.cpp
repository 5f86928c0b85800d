#include <cstdio>
#include <string>
#include <vector>

#include "services/command_line.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "shell/qt/settings_folder.h"
#include "shell/qt/updater_app.h"
#include "station/station_command_line.h"

namespace {

constexpr char kUsageText[] =
    "Usage: firmware_updater [--user-settings]\n"
    "       firmware_updater --station [--port NAME]... [--all] [--watch] [--yes | --no]\n"
    "                        [--report FILE]\n"
    "       firmware_updater --help | --version\n"
    "\n"
    "The KORVEL firmware updater's window: COM Settings to choose the port, U P D A T E to\n"
    "bring the programmer up to the firmware this program carries. korvel-update does the same\n"
    "from a terminal.\n"
    "\n"
    "  --user-settings  keep firmware_updater.ini in $XDG_CONFIG_HOME/korvel (~/.config/korvel)\n"
    "                   instead of the current directory, as the desktop launcher does\n"
    "  --station        the station window: several programmers at once, a row each, every\n"
    "                   road in a korvel-update process of its own; without --port or --all\n"
    "                   it lists the ports (as korvel-update lists them) and Update all\n"
    "                   starts them\n"
    "  --port NAME      (station) start the road on NAME at once; may be given again\n"
    "  --all            (station) start every port the port list offers\n"
    "  --watch          (station) update each programmer plugged in while it is open\n"
    "  --yes, --no      (station) answer the socket road's question for every programmer\n"
    "  --report FILE    (station) append one JSON line an event to FILE, as korvel-update does\n"
    "  -V, --version    the version and the firmware this build carries\n"
    "  -h, --help       this help\n";

struct SWindowOptions {
    bool help = false;
    bool version = false;
};

void Ignore(SWindowOptions&, const std::string&) {}

// Qt's own options, which QApplication takes out of the command line itself.
const std::vector<SPassedOnOption> kQtOptions = {
    {"-platform", kTakesValue},
    {"-platformpluginpath", kTakesValue},
    {"-platformtheme", kTakesValue},
    {"-plugin", kTakesValue},
    {"-display", kTakesValue},
    {"-geometry", kTakesValue},
    {"-qwindowgeometry", kTakesValue},
    {"-qwindowtitle", kTakesValue},
    {"-qwindowicon", kTakesValue},
    {"-style", kTakesValue},
    {"-stylesheet", kTakesValue},
    {"-session", kTakesValue},
    {"-reverse", kFlag},
    {"-widgetcount", kFlag},
};

// The window's own options (--user-settings is read by CUpdaterApp), and Qt's.
std::vector<SCommandOption<SWindowOptions>> WindowOptions()
{
    std::vector<SCommandOption<SWindowOptions>> table = {
        {kUserSettingsOption, nullptr, kFlag, Ignore},
        {"--help", "-h", kFlag, [](SWindowOptions& o, const std::string&) { o.help = true; }},
        {"--version", "-V", kFlag, [](SWindowOptions& o, const std::string&) { o.version = true; }},
    };
    for (const SPassedOnOption& option : kQtOptions)
        table.push_back({option.name, nullptr, option.takesValue, Ignore});
    return table;
}

}   // namespace

int main(int argc, char** argv)
{
    // Read on the terminal before the toolkit starts: help and version need no display and open
    // no window, and a mistyped option opens none either.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto refuse = [&]() {
        std::fprintf(stderr, "firmware_updater: %s\nTry 'firmware_updater --help'.\n",
                     error.c_str());
        return 2;
    };
    if (AsksForStation(args)) {
        SStationOptions station;
        if (!ParseStationArguments(args, &station, &error, kQtOptions))
            return refuse();
        CUpdaterApp app(argc, argv);
        return app.RunStation(std::move(station));
    }
    SWindowOptions options;
    if (!ParseCommandLine(WindowOptions(), args, &options, &error))
        return refuse();
    if (options.help) {
        std::fputs(HelpWithDemonstrationNotice(kUsageText).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText("firmware_updater").c_str(), stdout);
        return 0;
    }
    CUpdaterApp app(argc, argv);
    app.InitInstance();
    return 0;
}
