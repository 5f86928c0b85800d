// The programmer's bootloader, and the running firmware's door into it (0xEF).
//
// Choices of this model where the updater leaves the programmer free:
// - firmware 121 to 127 enters on a plain echo of 0xEF; 128 and up asks ten challenges, each
//   answer being the challenge XOR the response key. A wrong answer is recorded, the dialogue
//   goes on as if nothing happened (the updater cannot tell), and the firmware stays running.
// - a write frame is answered 0x00 when stored and 0xFF when refused (bad checksum, address
//   outside what the bootloader may touch); a refused frame is not stored.
// - a verify reply is the 64 stored bytes, then their frame checksum, then (bootloader "180"
//   only) an acknowledging 0x00: "181" sends one trailing byte, every other version two.
// - 0xE7 is echoed and hands over to the (new) firmware.

#include <algorithm>

#include "bootloader/bootloader_protocol.h"
#include "sim/programmer_model.h"
#include "update/state_probe.h"

namespace {

constexpr unsigned kFirstBootloaderFirmware = 121;   // older firmware has no bootloader
constexpr unsigned kFirstChallengeFirmware = 128;
constexpr std::uint8_t kFrameStored = 0x00;
constexpr std::uint8_t kFrameRefused = 0xFF;
constexpr std::uint8_t kVerifyAck = 0x00;

// One memory the bootloader writes and reads back in 64-byte blocks.
struct SBlockMemory {
    std::uint8_t writeCommand;
    std::uint8_t verifyCommand;
    const char* name;
    std::uint32_t first;   // the addresses the bootloader lets the updater touch; below the
    std::uint32_t end;     // flash's first lies the bootloader itself
    const char* writeExchange;
    const char* verifyExchange;
};
constexpr SBlockMemory kFlash{kBootloaderWriteFlash,
                              kBootloaderVerifyFlash,
                              "program memory",
                              std::uint32_t{kBootloaderAreaSize},
                              std::uint32_t{kProgramAreaSize},
                              "flash-write",
                              "flash-verify"};
constexpr SBlockMemory kEeprom{
    kBootloaderWriteEeprom,         kBootloaderVerifyEeprom, "EEPROM",       0x00,
    std::uint32_t{kEepromAreaSize}, "eeprom-write",          "eeprom-verify"};

const SBlockMemory& MemoryOf(std::uint8_t command)
{
    return command == kBootloaderWriteFlash || command == kBootloaderVerifyFlash ? kFlash : kEeprom;
}

std::string RequestName(std::uint8_t command)
{
    const SBlockMemory& memory = MemoryOf(command);
    return std::string(memory.name) +
           (command == memory.writeCommand ? " write frame" : " verify request");
}

std::string HexAddress(std::uint32_t address)
{
    return HexByte(static_cast<std::uint8_t>(address >> 16)) +
           HexByte(static_cast<std::uint8_t>(address >> 8)).substr(2) +
           HexByte(static_cast<std::uint8_t>(address)).substr(2);
}

// A full-period byte sequence, so that no two rounds in a row ask the same.
std::uint8_t NextChallenge(std::uint8_t challenge)
{
    return static_cast<std::uint8_t>(challenge * 109 + 89);
}

}   // namespace

void CProgrammerModel::OnEntry()
{
    const unsigned version = m_config.firmwareVersion;
    if (version < kFirstBootloaderFirmware) {
        Violation("bootloader entry sent to firmware " + std::to_string(version) +
                  ", which has no bootloader");
        return;
    }
    if (version < kFirstChallengeFirmware) {
        Emit("entry", {kBootloaderEnter});
        m_state = ESimState::kBootloader;
        return;
    }
    m_challenge = m_config.challengeSeed;
    m_challengeAnswers = 0;
    m_challengeFailed = false;
    Emit("entry", {kBootloaderEnter, m_challenge});
    Expect(1, &CProgrammerModel::OnChallengeAnswer);
}

void CProgrammerModel::OnChallengeAnswer(const std::uint8_t* request, std::size_t)
{
    ++m_challengeAnswers;
    // Judged against the challenge the programmer sent, whatever the line did to it.
    const std::uint8_t expected = m_challenge ^ m_config.responseKey;
    if (request[0] != expected) {
        Violation("challenge answer " + std::to_string(m_challengeAnswers) + " was " +
                  HexByte(request[0]) + ", expected " + HexByte(expected));
        m_challengeFailed = true;
    }
    m_challenge = NextChallenge(m_challenge);
    Emit("challenge", {m_challenge});
    if (m_challengeAnswers < kChallengeRounds)
        Expect(1, &CProgrammerModel::OnChallengeAnswer);
    else if (!m_challengeFailed)
        m_state = ESimState::kBootloader;
}

void CProgrammerModel::OnBootloaderCommand(std::uint8_t command)
{
    switch (command) {
    case kStateProbe:
        Emit("probe", {kStateBootloader});
        return;
    case kBootloaderVersionQuery:
        Emit("e5", std::vector<std::uint8_t>(m_config.bootloaderVersion.begin(),
                                             m_config.bootloaderVersion.end()));
        return;
    case kBootloaderWriteFlash:
    case kBootloaderWriteEeprom:
        m_blockCommand = command;
        Expect(kWriteFrameBytes - 1, &CProgrammerModel::OnWriteFrame);
        return;
    case kBootloaderVerifyFlash:
    case kBootloaderVerifyEeprom:
        m_blockCommand = command;
        Expect(kVerifyRequestBytes - 1, &CProgrammerModel::OnVerifyRequest);
        return;
    case kBootloaderFinish:
        Emit("e7", {kBootloaderFinish});
        m_state = ESimState::kFirmware;
        return;
    default:
        Violation("unknown bootloader command " + HexByte(command));
        return;
    }
}

std::uint8_t* CProgrammerModel::RequestedBlock(const std::uint8_t* request, std::size_t length)
{
    const SBlockMemory& memory = MemoryOf(m_blockCommand);
    const std::string what = RequestName(m_blockCommand);
    // The request as it came, command byte included: its 8-bit sum must be 0.
    std::vector<std::uint8_t> frame{m_blockCommand};
    frame.insert(frame.end(), request, request + length);
    const std::uint32_t address = GetBlockAddress(frame.data());
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : frame)
        sum = static_cast<std::uint8_t>(sum + byte);
    if (sum != 0) {
        Violation(what + " at " + HexAddress(address) + ": the frame sums to " + HexByte(sum) +
                  ", not 0x00");
        return nullptr;
    }
    if (address % kBlockBytes != 0 || address < memory.first ||
        address + kBlockBytes > memory.end) {
        Violation(what + " at " + HexAddress(address) + ": outside " + HexAddress(memory.first) +
                  "-" + HexAddress(memory.end - 1) + " in 64-byte blocks");
        return nullptr;
    }
    // A phase runs upward block by block; it may start again from its first block.
    const auto next = m_nextBlockAddress.find(m_blockCommand);
    const std::uint32_t expected = next == m_nextBlockAddress.end() ? memory.first : next->second;
    if (address != expected && address != memory.first)
        Violation(what + " at " + HexAddress(address) + " out of order: expected " +
                  HexAddress(expected));
    m_nextBlockAddress[m_blockCommand] = address + kBlockBytes;
    return (&memory == &kFlash ? programMemory.data() : eeprom.data()) + address;
}

void CProgrammerModel::OnWriteFrame(const std::uint8_t* request, std::size_t length)
{
    std::uint8_t* block = RequestedBlock(request, length);
    if (block)
        std::copy_n(request + kBlockAddressBytes, kBlockBytes, block);
    Emit(MemoryOf(m_blockCommand).writeExchange, {block ? kFrameStored : kFrameRefused});
}

void CProgrammerModel::OnVerifyRequest(const std::uint8_t* request, std::size_t length)
{
    const std::uint8_t* block = RequestedBlock(request, length);
    if (!block) {
        Emit(MemoryOf(m_blockCommand).verifyExchange, {kFrameRefused});
        return;
    }
    std::vector<std::uint8_t> reply(block, block + kBlockBytes);
    reply.push_back(FrameChecksum(block, kBlockBytes));
    if (m_config.bootloaderVersion != "181")
        reply.push_back(kVerifyAck);
    Emit(MemoryOf(m_blockCommand).verifyExchange, reply);
}
