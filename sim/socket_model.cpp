// The programmer's running firmware as it programs a chip in its ZIP socket: the set-up that
// hands it the parameter blocks, the memory phases that write the chip and read it back, the
// eight-byte group, and the configuration registers. What the chip is given is kept in `chip`,
// in image byte order.

#include <algorithm>
#include <iterator>
#include <numeric>

#include "image/firmware_image.h"
#include "sim/programmer_model.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"

namespace {

// The two bytes after 0x8F: no fault found on the socketed chip.
constexpr std::uint8_t kSocketStatus[2] = {0x00, 0x00};

// The socketed PIC18F252 holds 16384 program words: 1024 blocks of 16.
constexpr int kChipProgramBlocks = int(kProgramAreaSize / kSocketBlockBytes);
constexpr int kChipEepromPairs = int(kEepromAreaSize / kSocketPairBytes);
constexpr int kChipEepromBlocks = int(kEepromAreaSize / kSocketBlockBytes);
constexpr std::uint8_t kPhaseDone = 0x00;   // the closing byte of each memory phase
// What the programmer sends on its own after the eight-byte group: nine bytes that say the chip
// took it, and cannot be mistaken for the group's own answer.
constexpr char kGroupTaken[] = "18F252 OK";

// The selector sequence; its fourth byte names the register and can be anything.
constexpr std::uint8_t kSelectorSequence[] = {kSelectorOpen, kSelectorBank, 0x00, 0x00, 0x00, 0x01};
constexpr int kSelectorStep = 3;

std::uint8_t Sum(const std::uint8_t* bytes, std::size_t length)
{
    return static_cast<std::uint8_t>(std::accumulate(bytes, bytes + length, 0u));
}

}   // namespace

bool CProgrammerModel::OnSocketCommand(std::uint8_t command)
{
    switch (command) {
    case kSetupOpen:
        // A new session: the chip waits for its parameter blocks and registers again.
        m_firstBlockTaken = m_secondBlockTaken = false;
        m_valuePending = false;
        chip.registers.clear();
        chip.configured = false;
        Emit("setup-88", {kSetupOpenAnswer});
        return true;
    case kFirstBlockCommand:
    case kSecondBlockCommand:
        m_parameterBlockAwaited = command == kFirstBlockCommand ? 1 : 2;
        Emit(command == kFirstBlockCommand ? "setup-81" : "setup-82", {command});
        Expect(m_parameterBlockAwaited == 1 ? kFirstParameterBlockSize : kSecondParameterBlockSize,
               &CProgrammerModel::OnParameterBlock);
        return true;
    case kSetupFinish:
        Emit("setup-8f", {kSocketStatus[0], kSocketStatus[1]});
        return true;
    case kWriteProgramCommand:
    case kVerifyProgramCommand:
    case kWriteEepromCommand:
    case kVerifyEepromCommand:
    case kEightBytesCommand:
    case kValueCommand:
    case kSelectorOpen:
        break;
    default:
        return false;
    }

    if (!m_firstBlockTaken || !m_secondBlockTaken)
        Violation(std::string("socket command '") + static_cast<char>(command) + "' (" +
                  HexByte(command) + ") before both parameter blocks");
    switch (command) {
    case kWriteProgramCommand:
        Emit("cmd-Q", {command});
        m_socketUnit = 0;
        Expect(kSocketBlockBytes, &CProgrammerModel::OnProgramBlock);
        break;
    case kVerifyProgramCommand:
        Emit("cmd-T", {command});
        StreamChipBlocks("T-block", chip.programMemory.data(), kChipProgramBlocks, "T-close");
        break;
    case kWriteEepromCommand:
        Emit("cmd-i", {command});
        m_socketUnit = 0;
        Expect(kSocketPairBytes, &CProgrammerModel::OnEepromPair);
        break;
    case kVerifyEepromCommand:
        Emit("cmd-d", {command});
        StreamChipBlocks("d-block", chip.eeprom.data(), kChipEepromBlocks, "d-close");
        break;
    case kEightBytesCommand:
        Emit("cmd-h", {command});
        Expect(chip.eightByteGroup.size(), &CProgrammerModel::OnEightByteGroup);
        break;
    case kValueCommand:
        Emit("config-echo", {command});
        Expect(2, &CProgrammerModel::OnRegisterValue);
        break;
    case kSelectorOpen:
        Emit("config-echo", {command});
        m_selectorStep = 1;
        Expect(1, &CProgrammerModel::OnSelectorByte);
        break;
    }
    return true;
}

void CProgrammerModel::OnParameterBlock(const std::uint8_t* request, std::size_t length)
{
    const bool first = m_parameterBlockAwaited == 1;
    const std::uint8_t* carried =
        first ? FirmwareImage::firstParameterBlock : FirmwareImage::secondParameterBlock;
    (first ? chip.setupBlock1 : chip.setupBlock2).assign(request, request + length);
    (first ? m_firstBlockTaken : m_secondBlockTaken) = true;
    if (!std::equal(request, request + length, carried))
        Violation(std::string(first ? "first" : "second") +
                  " parameter block differs from the carried one");
    Emit(first ? "setup-block1" : "setup-block2", {kBlockAccepted});
}

void CProgrammerModel::OnProgramBlock(const std::uint8_t* request, std::size_t length)
{
    CopySwappedPairs(request, length, chip.programMemory.data() + m_socketUnit * kSocketBlockBytes);
    // Each block is answered with itself, as the programmer took it.
    Emit("Q-block", std::vector<std::uint8_t>(request, request + length));
    if (++m_socketUnit < kChipProgramBlocks)
        Expect(kSocketBlockBytes, &CProgrammerModel::OnProgramBlock);
    else if (!m_hungUp)
        Emit("Q-close", {kPhaseDone});
}

void CProgrammerModel::OnEepromPair(const std::uint8_t* request, std::size_t length)
{
    CopySwappedPairs(request, length, chip.eeprom.data() + m_socketUnit * kSocketPairBytes);
    Emit("i-pair", std::vector<std::uint8_t>(request, request + length));
    if (++m_socketUnit < kChipEepromPairs)
        Expect(kSocketPairBytes, &CProgrammerModel::OnEepromPair);
    else if (!m_hungUp)
        Emit("i-close", {kPhaseDone});
}

void CProgrammerModel::StreamChipBlocks(const std::string& blockExchange,
                                        const std::uint8_t* memory, int blocks,
                                        const std::string& closingExchange)
{
    std::vector<std::uint8_t> block(kSocketBlockBytes);
    for (int b = 0; b < blocks && !m_hungUp; ++b) {
        CopySwappedPairs(memory + b * kSocketBlockBytes, kSocketBlockBytes, block.data());
        Emit(blockExchange, block);
    }
    if (!m_hungUp)
        Emit(closingExchange, {kPhaseDone});
}

void CProgrammerModel::OnEightByteGroup(const std::uint8_t* request, std::size_t length)
{
    CopySwappedPairs(request, length, chip.eightByteGroup.data());
    // The group repeated, with its sum; then, unasked, the nine bytes that end the phase.
    std::vector<std::uint8_t> reply(request, request + length);
    reply.push_back(Sum(request, length));
    Emit("h-group", reply);
    if (!m_hungUp)
        Emit("nine", std::vector<std::uint8_t>(kGroupTaken, kGroupTaken + sizeof kGroupTaken - 1));
}

void CProgrammerModel::OnRegisterValue(const std::uint8_t* request, std::size_t)
{
    const std::vector<std::uint8_t> reply = {request[0], request[1], kPhaseDone};
    if (chip.registers.size() < std::size_t{kConfigurationRowCount}) {
        m_pendingValue = {request[0], request[1]};
        m_valuePending = true;
        Emit("p-value", reply);
        return;
    }
    // Once all registers are named, the last value closes the configuration.
    if (std::equal(request, request + 2, kClosingValue))
        chip.configured = true;
    else
        Violation("closing value " + HexByte(request[0]) + " " + HexByte(request[1]) +
                  " instead of 0x80 0x0F");
    Emit("config-close", reply);
}

void CProgrammerModel::OnSelectorByte(const std::uint8_t* request, std::size_t length)
{
    const std::uint8_t byte = request[0];
    if (m_selectorStep != kSelectorStep && byte != kSelectorSequence[m_selectorStep]) {
        // The updater gave the sequence up (after a failed echo): the byte starts afresh.
        m_selectorStep = 0;
        OnCommand(request, length);
        return;
    }
    if (m_selectorStep == kSelectorStep)
        m_selector = byte;
    Emit("config-echo", {byte});
    if (++m_selectorStep < static_cast<int>(std::size(kSelectorSequence))) {
        Expect(1, &CProgrammerModel::OnSelectorByte);
        return;
    }
    m_selectorStep = 0;
    // The sequence names the register the value before it goes to; the opening one has none.
    if (m_valuePending)
        chip.registers.push_back({m_pendingValue[0], m_pendingValue[1], m_selector});
    m_valuePending = false;
}
