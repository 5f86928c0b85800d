#include "bench/road_script.h"

#include "image/firmware_image.h"
#include "serial/programmer_line.h"
#include "serial/traced_port.h"
#include "sim/memory_port.h"
#include "sim/programmer_model.h"
#include "sim/virtual_clock.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

namespace {

// Groups transfers as Transact makes them: a write opens an exchange, the read after it
// closes it, and a read with no write before it is an exchange of its own.
class CExchangeRecorder final : public CWireTrace {
public:
    explicit CExchangeRecorder(SRoadScript& script) : m_script(script) {}

    void OnTransfer(char direction, std::int32_t, const std::uint8_t* data,
                    std::int32_t result) override
    {
        const std::int32_t bytes = result > 0 ? result : 0;
        if (direction == '>') {
            m_script.exchanges.push_back({std::vector<std::uint8_t>(data, data + bytes), 0});
            m_script.bytesWritten += static_cast<std::uint64_t>(bytes);
            m_writeOpen = true;
            return;
        }
        if (!m_writeOpen)
            m_script.exchanges.push_back({});
        m_script.exchanges.back().replyBytes = bytes;
        m_script.bytesRead += static_cast<std::uint64_t>(bytes);
        m_writeOpen = false;
    }

private:
    SRoadScript& m_script;
    bool m_writeOpen = false;
};

// Says Yes to the socket question and lets the pauses pass in virtual time.
class CScriptFrontEnd final : public CFrontEnd {
public:
    explicit CScriptFrontEnd(CVirtualClock& clock) : m_clock(clock) {}
    int MessageBox(const std::string&, unsigned style) override
    {
        return (style & 0x0F) == kBoxYesNo ? kAnswerYes : kAnswerOk;
    }
    void Sleep(unsigned milliseconds) override
    {
        m_clock.Advance(milliseconds);
        pausesMs += milliseconds;
    }
    unsigned pausesMs = 0;

private:
    CVirtualClock& m_clock;
};

}   // namespace

double SRoadScript::LineSeconds() const
{
    return static_cast<double>(LineBytes()) * kLineBitsPerByte / kLineBaudRate;
}

unsigned FirmwareVersionFor(ERoad road)
{
    return road == ERoad::kBootloader ? 130 : 120;
}

SRoadScript RecordRoad(ERoad road)
{
    UsableImage();
    SSimConfig config;
    config.firmwareVersion = FirmwareVersionFor(road);
    config.responseKey = BootloaderResponseKey();
    CProgrammerModel model(config);
    CVirtualClock clock;
    CMemoryPort memoryPort(model, clock);

    SRoadScript script;
    script.road = road;
    CExchangeRecorder recorder(script);
    CTracedPort port(memoryPort, recorder);
    CScriptFrontEnd frontEnd(clock);
    CFrontEnd* previous = InstallFrontEnd(&frontEnd);
    const bool upgraded = RunUpdateOn(
        port, [&memoryPort](bool drop) { return memoryPort.DropDtr(drop); }, nullptr);
    InstallFrontEnd(previous);

    script.pausesMs = frontEnd.pausesMs;
    // Any virtual time beyond the pauses was a read waiting out its timeout: not a clean road.
    script.completed = upgraded && clock.NowMs() == frontEnd.pausesMs && model.violations.empty();
    return script;
}
