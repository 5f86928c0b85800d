// Writes the protocol fuzzer's seed scripts: whole presses that the programmer model answers
// correctly, on each road, so the fuzzer starts from exchanges that reach deep into a road
// rather than from bytes that fail at the probe. Run again when the protocol changes:
//   korvel_road_seeds fuzz/corpus/road_replies

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/scripted_line.h"
#include "image/firmware_image.h"
#include "sim/memory_port.h"
#include "sim/programmer_model.h"
#include "update/update_procedure.h"

namespace {

struct SSeed {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    const char* bootloaderVersion;
};

constexpr SSeed kSeeds[] = {
    {"challenge-entry-180", ESimState::kFirmware, 130, "180"},
    {"plain-entry-180", ESimState::kFirmware, 125, "180"},
    {"in-bootloader-181", ESimState::kBootloader, 130, "181"},
    {"socket-road", ESimState::kFirmware, 120, "180"},
    {"update-limit", ESimState::kExhausted, 130, "180"},
};

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    UsableImage();
    for (const SSeed& seed : kSeeds) {
        SSimConfig config;
        config.state = seed.state;
        config.firmwareVersion = seed.firmwareVersion;
        config.bootloaderVersion = seed.bootloaderVersion;
        config.responseKey = BootloaderResponseKey();
        CProgrammerModel model(config);
        CVirtualClock clock;
        CMemoryPort port(model, clock);
        CScriptRecorder recorder;
        CTracedPort traced(port, recorder);
        CQuietFrontEnd frontEnd;
        InstallFrontEnd(&frontEnd);
        RunUpdateOn(
            traced, [&port](bool drop) { return port.DropDtr(drop); }, &frontEnd);
        InstallFrontEnd(nullptr);

        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(recorder.script.data()),
                  static_cast<std::streamsize>(recorder.script.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%-22s %6zu bytes, last status \"%s\"\n", seed.name, recorder.script.size(),
                    frontEnd.statuses.empty() ? "" : frontEnd.statuses.back().c_str());
    }
    return 0;
}
