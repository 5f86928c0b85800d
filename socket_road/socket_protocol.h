#pragma once
// The socket road on the wire, shared by the road and the simulator's programmer so the two can
// never disagree: command bytes and the fixed answers the road judges.

#include <cstdint>
#include <iterator>

// Set-up
constexpr std::uint8_t kSetupOpen = 0x88;
constexpr std::uint8_t kSetupOpenAnswer = 0xAB;
constexpr std::uint8_t kFirstBlockCommand = 0x81;    // the 45-byte parameter block follows
constexpr std::uint8_t kSecondBlockCommand = 0x82;   // the 33-byte parameter block follows
constexpr std::uint8_t kBlockAccepted = 0x00;
constexpr std::uint8_t kSetupFinish = 0x8F;
constexpr std::int32_t kSetupFinishReplyBytes = 2;

// Memory phases
constexpr std::uint8_t kWriteProgramCommand = 'Q';
constexpr std::uint8_t kVerifyProgramCommand = 'T';
constexpr std::uint8_t kWriteEepromCommand = 'i';
constexpr std::uint8_t kVerifyEepromCommand = 'd';
constexpr std::uint8_t kEightBytesCommand = 'h';

// Register writes and the configuration phase
constexpr std::uint8_t kValueCommand = 'p';    // two value bytes follow, repeated back
constexpr std::uint8_t kSelectorOpen = 0x8E;   // a selector sequence begins
constexpr std::uint8_t kSelectorBank = 0x30;   // its second byte
constexpr std::uint8_t kClosingValue[2] = {0x80, 0x0F};

// The configuration phase's register writes: a value and the selector of its register, in the
// order they go (selector 12 comes before 10).
struct SRegisterRow {
    std::uint8_t value[2];
    std::uint8_t selector;
};
constexpr SRegisterRow kConfigurationRows[] = {
    {{0x22, 0x00}, 2}, {{0x0F, 0x06}, 4},  {{0x01, 0x00}, 6},
    {{0x00, 0x81}, 8}, {{0x00, 0x00}, 12}, {{0x00, 0x0F}, 10},
};
constexpr int kConfigurationRowCount = static_cast<int>(std::size(kConfigurationRows));

// The programmer's time to settle before the configuration phase, and after it.
constexpr unsigned kBeforeConfigurationMs = 500;
constexpr unsigned kAfterConfigurationMs = 1000;
