#include <cstdio>
#include <string>
#include <vector>

#include "services/command_line.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "shell/qt/settings_folder.h"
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

struct SWindowOptions {
    bool help = false;
    bool version = false;
};

void Ignore(SWindowOptions&, const std::string&) {}

// The window's own options (--user-settings is read by CUpdaterApp), and Qt's, which QApplication
// takes out of the command line itself.
const std::vector<SCommandOption<SWindowOptions>> kWindowOptions = {
    {kUserSettingsOption, nullptr, kFlag, Ignore},
    {"--help", "-h", kFlag, [](SWindowOptions& o, const std::string&) { o.help = true; }},
    {"--version", "-V", kFlag, [](SWindowOptions& o, const std::string&) { o.version = true; }},
    {"-platform", nullptr, kTakesValue, Ignore},
    {"-platformpluginpath", nullptr, kTakesValue, Ignore},
    {"-platformtheme", nullptr, kTakesValue, Ignore},
    {"-plugin", nullptr, kTakesValue, Ignore},
    {"-display", nullptr, kTakesValue, Ignore},
    {"-geometry", nullptr, kTakesValue, Ignore},
    {"-qwindowgeometry", nullptr, kTakesValue, Ignore},
    {"-qwindowtitle", nullptr, kTakesValue, Ignore},
    {"-qwindowicon", nullptr, kTakesValue, Ignore},
    {"-style", nullptr, kTakesValue, Ignore},
    {"-stylesheet", nullptr, kTakesValue, Ignore},
    {"-session", nullptr, kTakesValue, Ignore},
    {"-reverse", nullptr, kFlag, Ignore},
    {"-widgetcount", nullptr, kFlag, Ignore},
};

}   // namespace

int main(int argc, char** argv)
{
    // Read on the terminal before the toolkit starts: help and version need no display and open
    // no window, and a mistyped option opens none either.
    SWindowOptions options;
    std::string error;
    if (!ParseCommandLine(kWindowOptions, std::vector<std::string>(argv + 1, argv + argc), &options,
                          &error)) {
        std::fprintf(stderr, "firmware_updater: %s\nTry 'firmware_updater --help'.\n",
                     error.c_str());
        return 2;
    }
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
