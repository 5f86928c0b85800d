/*
 * Answers help and version requests on the terminal, and otherwise hands the command line to the
 * window application. The arguments are scanned in order and the first recognised one decides, so
 * `--version --help` prints only the version. Other arguments, `--user-settings` included, are not
 * examined here but passed on with argc and argv.
 */
#include <cstdio>
#include <cstring>

#include "services/version_text.h"
#include "shell/qt/updater_app.h"

namespace {

constexpr char kUsageText[] =
    "Usage: firmware_updater [--user-settings]\n"
    "       firmware_updater --help | --version\n"
    "\n"
    "The KORVEL firmware updater's window: COM Settings to choose the port, U P D A T E to\n"
    "bring the programmer up to the firmware this program carries. korvel-update does the same\n"
    "from a terminal.\n"
    "\n"
    "  --user-settings  keep firmware_updater.ini in $XDG_CONFIG_HOME/korvel (~/.config/korvel)\n"
    "                   instead of the current directory, as the desktop launcher does\n"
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
    CUpdaterApp app(argc, argv);
    // The exit code is 0 whenever InitInstance returns, whatever happened in it.
    app.InitInstance();
    return 0;
}
