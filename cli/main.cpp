// korvel-update: one press of the update button, from a terminal.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "serial/traced_port.h"
#include "services/open_failure_words.h"
#include "shell/settings_file.h"
#include "update/update_procedure.h"

namespace {

void PrintVersion()
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    std::printf("korvel-update 1.30\n");
    std::printf("firmware: %s%s\n", info.sourceFile,
                info.isDemonstration ? " (demonstration image, not a release)" : "");
    std::printf("image: %zu bytes, CRC-32 of the usable image %08X\n", kImageSize,
                unsigned(info.imageCrc32));
}

int ListPorts()
{
    const auto ports = ListSerialPorts();
    if (ports.empty())
        std::printf("No serial ports found.\n");
    for (const auto& port : ports) {
        if (port.device == port.name)
            std::printf("%s\n", port.name.c_str());
        else
            std::printf("%-40s -> %s\n", port.name.c_str(), port.device.c_str());
    }
    return kExitCompleted;
}

} // namespace

int main(int argc, char** argv)
{
    SCliOptions options;
    std::string error;
    if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "korvel-update: %s\n\n%s", error.c_str(), kUsageText);
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(kUsageText, stdout);
        return kExitCompleted;
    }
    if (options.showVersion) {
        PrintVersion();
        return kExitCompleted;
    }
    if (options.listPorts)
        return ListPorts();

    CCliFrontEnd frontEnd(options.answer, options.progress);
    InstallFrontEnd(&frontEnd);

    std::string portName = options.portName;
    if (portName.empty()) {
        // As the window does at start-up: the settings file of the current directory.
        const SSettingsRead settings = ReadSettingsFile(kSettingsFileName);
        if (settings.found) {
            portName = settings.portName;
        } else {
            AppMessageBox(kSettingsDefaultText, kBoxOk);
            portName = kDefaultPortName;
        }
    }

    std::unique_ptr<CWireTraceFile> trace;
    if (!options.traceFile.empty()) {
        trace = std::make_unique<CWireTraceFile>(options.traceFile);
        if (!trace->IsOpen()) {
            std::fprintf(stderr, "korvel-update: cannot write the trace %s: %s\n",
                         options.traceFile.c_str(), trace->Error().c_str());
            return kExitUsage;
        }
    }

    UsableImage();
    const SPressOutcome outcome = RunUpdate(portName, &frontEnd, trace.get());
    if (!outcome.portOpened)
        frontEnd.Note(DescribeOpenFailure(portName, outcome.openFailure));
    InstallFrontEnd(nullptr);
    return outcome.upgraded ? kExitCompleted : kExitNotCompleted;
}
