#include "bench/sim_process.h"

#include <csignal>

namespace {
constexpr char kListening[] = "korvel-sim: listening on ";
constexpr std::chrono::seconds kStartTimeout(10);
constexpr std::chrono::seconds kStopTimeout(5);
}   // namespace

std::vector<std::string> SimArguments(ERoad road, bool paced, int usbLatencyMs)
{
    std::vector<std::string> arguments{"--firmware-version",
                                       std::to_string(FirmwareVersionFor(road))};
    if (paced)
        arguments.push_back("--pace");
    if (usbLatencyMs > 0)
        arguments.insert(arguments.end(), {"--usb-latency", std::to_string(usbLatencyMs)});
    return arguments;
}

CSimProcess::~CSimProcess()
{
    m_process.Signal(SIGTERM);
    m_process.Wait(kStopTimeout);
}

bool CSimProcess::Start(const std::string& simPath, const std::vector<std::string>& arguments,
                        std::string* error)
{
    std::vector<std::string> argv{simPath, "-q"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!m_process.Start(argv, {}, "", error))
        return false;
    const auto line = m_process.WaitForTextLine(
        [](const std::string& text) { return text.rfind(kListening, 0) == 0; }, kStartTimeout);
    if (!line) {
        *error = "korvel-sim did not name its pty";
        for (const STimedTextLine& said : m_process.TextLines())
            *error += "\n  " + said.text;
        return false;
    }
    const std::string rest = line->text.substr(sizeof kListening - 1);
    m_slavePath = rest.substr(0, rest.find(' '));
    return true;
}
