#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "services/version_text.h"
#include "shell/qt/station_command_line.h"
#include "shell/qt/updater_app.h"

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

}   // namespace

int main(int argc, char** argv)
{
    // Answered on the terminal before the toolkit starts: they need no display, and open no
    // window.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsageText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::fputs(VersionText("firmware_updater").c_str(), stdout);
            return 0;
        }
    }
    if (AsksForStation(argc, argv)) {
        std::string error;
        std::optional<SStationOptions> options = ReadStationCommandLine(argc, argv, &error);
        if (!options) {
            std::fprintf(stderr, "firmware_updater: %s\n%s", error.c_str(), kUsageText);
            return 2;
        }
        CUpdaterApp app(argc, argv);
        return app.RunStation(std::move(*options));
    }
    CUpdaterApp app(argc, argv);
    app.InitInstance();
    return 0;
}
