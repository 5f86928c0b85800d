// firmware_updater.exe: the application object's start-up is the whole program.

#include <cstdlib>
#include <string>
#include <vector>

#include "services/command_line.h"
#include "services/version_text.h"
#include "services/window_texts.h"
#include "shell/win32/updater_app.h"
#include "shell/win32/windows_api.h"

namespace {

constexpr char kUsageText[] =
    "Usage: firmware_updater.exe [--help | --version]\n"
    "\n"
    "The KORVEL firmware updater's window: COM Settings to choose the port, U P D A T E to\n"
    "bring the programmer up to the firmware this program carries. korvel-update.exe does the\n"
    "same from a command prompt.\n"
    "\n"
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
    SWindowOptions options;
    std::string error;
    if (!ParseCommandLine(kWindowOptions, std::vector<std::string>(__argv + 1, __argv + __argc),
                          &options, &error)) {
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
