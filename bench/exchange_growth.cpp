/*
 * Times the link's flash write and verify phases against a simulator in its bootloader state and
 * divides by the number of writes seen. The link talks through a traced port that feeds the write
 * counter, while a front end that just counts message boxes is installed for the length of the
 * measurement. A figure is returned when every pass succeeded and no box was raised; otherwise the
 * result stays at -1.
 */
#include "bench/exchange_growth.h"

#include <chrono>

#include "bench/road_script.h"
#include "bench/sim_process.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "serial/com_port.h"
#include "serial/traced_port.h"
#include "update/device_link.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

namespace {

constexpr std::int32_t kFirstFlashAddress = std::int32_t{kBootloaderAreaSize};

// Every exchange of these phases writes a request: counting writes counts exchanges.
class CWriteCounter final : public CWireTrace {
public:
    void OnTransfer(char direction, std::int32_t, const std::uint8_t*, std::int32_t) override
    {
        // The comparison adds 1 for a write, marked '>', and 0 for any other direction.
        writes += direction == '>';
    }
    long writes = 0;
};

// A failed exchange would show a box: counted, so that a broken run is not taken for a figure.
class CCountingFrontEnd final : public CFrontEnd {
public:
    int MessageBox(const std::string& text, unsigned) override
    {
        lastBox = text;
        ++boxes;
        return kAnswerOk;
    }
    // Pauses asked of the front end take no time here, so they do not enter the figure.
    void Sleep(unsigned) override {}
    int boxes = 0;
    std::string lastBox;
};

}   // namespace

double GrowthSecondsPerExchange(const SPrograms& programs, int repeats, std::string* error)
{
    UsableImage();
    CSimProcess sim;
    if (!sim.Start(programs.sim, {"--state", "bootloader"}, error))
        return -1;
    CComPort comPort(sim.SlavePath().c_str());
    if (!comPort.IsOpen()) {
        *error = "cannot open " + sim.SlavePath() + ": " + comPort.LastOpenFailure().reason;
        return -1;
    }
    CWriteCounter counter;
    CTracedPort port(comPort, counter);
    port.SetTimeouts(kReplyTimeoutMs, kWriteTimeoutMs, kReplyIntervalMs);
    CCountingFrontEnd frontEnd;
    CFrontEnd* previous = InstallFrontEnd(&frontEnd);
    CDeviceLink link(&port, nullptr);
    FirmwareImage::addressRecord.start = kFirstFlashAddress;

    double seconds = -1;
    if (!IsKnownBootloaderVersion(link.QueryBootloaderVersion())) {
        *error = "korvel-sim's bootloader did not answer its version";
    } else {
        // The version query above has written too; its writes must not count towards the timed
        // phases.
        counter.writes = 0;
        bool ok = true;
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; ok && pass < repeats; ++pass)
            ok = link.WriteFlashBlocks() && link.VerifyFlashBlocks();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (ok && frontEnd.boxes == 0)
            seconds = elapsed.count() / static_cast<double>(counter.writes);
        else
            *error = "the repeated flash phases failed: " + frontEnd.lastBox;
    }
    // The earlier front end goes back before `frontEnd` goes out of scope, or a dangling pointer
    // would stay installed.
    InstallFrontEnd(previous);
    return seconds;
}
