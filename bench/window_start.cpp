#include "bench/window_start.h"

#include <csignal>
#include <fstream>

#include "bench/child_process.h"

namespace {
constexpr std::chrono::seconds kShowTimeout(30);
constexpr std::chrono::seconds kEndTimeout(5);
constexpr char kMainWindowClass[] = "CUpdaterDlg";
}   // namespace

SWindowStart MeasureWindowStart(const SPrograms& programs, const std::string& directory)
{
    SWindowStart start;
    // A port named in the settings file, so no "file missing" box comes before the window.
    std::ofstream(directory + "/firmware_updater.ini", std::ios::binary) << "COM_PORT=COM1";
    CChildProcess window;
    if (!window.Start({programs.window},
                      {"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=qt.widgets.painting=true"},
                      directory, &start.failure))
        return start;
    // "qt.widgets.painting: Flushing QRegion(...) of CUpdaterDlg(0x...)"
    const auto shown = window.WaitForTextLine(
        [](const std::string& line) {
            return line.find("Flushing QRegion") != std::string::npos &&
                   line.find(kMainWindowClass) != std::string::npos;
        },
        kShowTimeout);
    window.Signal(SIGTERM);
    const SChildExit exit = window.Wait(kEndTimeout);
    if (!shown) {
        start.failure = "the main window was never painted";
        return start;
    }
    start.ok = true;
    start.firstPaintSeconds = shown->seconds;
    start.peakRssKiB = exit.peakRssKiB;
    return start;
}
