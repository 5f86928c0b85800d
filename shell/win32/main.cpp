// firmware_updater.exe: the application object's start-up is the whole program.

#include <cstdlib>
#include <string>
#include <vector>

#include "services/command_line.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "shell/win32/station_window.h"
#include "shell/win32/updater_app.h"
#include "shell/win32/windows_api.h"
#include "station/station_command_line.h"

namespace {

constexpr char kUsageText[] =
    "Usage: firmware_updater.exe [--help | --version]\n"
    "       firmware_updater.exe --station [--port NAME]... [--all] [--watch] [--yes | --no]\n"
    "                            [--report FILE]\n"
    "\n"
    "The KORVEL firmware updater's window: COM Settings to choose the port, U P D A T E to\n"
    "bring the programmer up to the firmware this program carries. korvel-update.exe does the\n"
    "same from a command prompt.\n"
    "\n"
    "  --station      the station window: several programmers at once, a row each\n"
    "  --port NAME    (with --station) update NAME at once; again for more ports. Without it\n"
    "                 the window lists the ports and Update all starts them\n"
    "  --all          (with --station) update every port the list offers, at once\n"
    "  --watch        (with --station) update each programmer plugged in\n"
    "  --yes, --no    (with --station) the answer to every row's socket question\n"
    "  --report FILE  (with --station) append one JSON line an event to FILE\n"
    "  -V, --version  the version and the firmware this build carries\n"
    "  -h, --help     this help\n";

// A window program has no console of its own: the answer goes where its output was sent (a
// pipe, a file), else to the console it was started from, else into a box.
void Answer(const std::string& text)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
        out = ::CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        ::MessageBoxA(nullptr, text.c_str(), "firmware_updater", MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::string lines;
    for (const char c : text)
        lines += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    DWORD written = 0;
    ::WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

struct SWindowOptions {
    bool help = false;
    bool version = false;
};

const std::vector<SCommandOption<SWindowOptions>> kWindowOptions = {
    {"--help", "-h", kFlag, [](SWindowOptions& o, const std::string&) { o.help = true; }},
    {"--version", "-V", kFlag, [](SWindowOptions& o, const std::string&) { o.version = true; }},
};

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A mistyped option opens no window: the program says so where --help would have answered.
    const std::vector<std::string> args(__argv + 1, __argv + __argc);
    std::string error;
    if (AsksForStation(args)) {
        SStationOptions station;
        if (!ParseStationArguments(args, &station, &error)) {
            Answer("firmware_updater: " + error + "\nTry 'firmware_updater --help'.\n");
            return 2;
        }
        return theApp.RunStation(std::move(station));
    }
    SWindowOptions options;
    if (!ParseCommandLine(kWindowOptions, args, &options, &error)) {
        Answer("firmware_updater: " + error + "\nTry 'firmware_updater --help'.\n");
        return 2;
    }
    if (options.help) {
        Answer(HelpWithDemonstrationNotice(kUsageText));
        return 0;
    }
    if (options.version) {
        Answer(VersionText("firmware_updater"));
        return 0;
    }
    theApp.InitInstance();
    return 0;
}
