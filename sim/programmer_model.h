#pragma once
// A model of the KORVEL programmer, as the updater sees it from the far end of the line: its
// running firmware (state probe, version queries, bootloader entry, socket programming of a
// chip in its ZIP socket) and its bootloader (version, write and verify frames, close). It is a
// byte-stream machine: bytes the updater writes go in, bytes the programmer sends come out, so
// the same model serves a pty, an in-memory port and a fuzzer. Fault rules bend chosen replies.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/firmware_image.h"

enum class ESimState {
    kFirmware,     // answers the probe with 0xEE
    kBootloader,   // answers the probe with 0xED
    kExhausted,    // answers the probe with 0xEF
    kSilent,       // answers nothing at all
};

enum class EFaultKind {
    kSilence,        // the reply is not sent
    kWrongByte,      // the reply's first byte is inverted
    kShortReply,     // only the first half of the reply is sent (at least one byte fewer)
    kGarbage,        // a burst of unrelated bytes instead of the reply, one byte longer
    kHangUp,         // the line goes dead: the host hangs up before this reply
    kCorruptBlock,   // one data byte in the middle of the reply is changed
    kRepeatBlock,    // the previous reply of the same exchange kind is sent again
};

// "What, at which exchange": `kind`@`exchange`[:`index`][+]. Without an index the first
// occurrence (index 0) is meant; '+' means that occurrence and every later one.
struct SFaultRule {
    EFaultKind kind = EFaultKind::kSilence;
    std::string exchange;
    int index = 0;
    bool onward = false;
};
// Parses "silence@flash-verify:5+" and the like. False with a reason in `error` when malformed.
bool ParseFaultRule(const std::string& text, SFaultRule* rule, std::string* error);
std::string FaultRuleText(const SFaultRule& rule);
// "0xAB", for violation texts.
std::string HexByte(std::uint8_t byte);
// The names the model gives its exchange kinds, for --help and for checking fault rules.
const std::vector<std::string>& ExchangeKindNames();

struct SSimConfig {
    ESimState state = ESimState::kFirmware;
    unsigned firmwareVersion = 130;          // answered to "SV\r" and "DV\r" as three digits
    std::string bootloaderVersion = "180";   // three ASCII digits answered to 0xE5
    std::uint8_t responseKey = BootloaderResponseKey();   // what the challenge answers must use
    std::uint8_t challengeSeed = 0x3C;                    // first challenge byte
    std::vector<SFaultRule> faults;
};

// What the socketed chip has been given.
struct SSocketChip {
    std::array<std::uint8_t, 0x8000> programMemory;   // in image byte order (pair swap undone)
    std::array<std::uint8_t, 256> eeprom;
    std::array<std::uint8_t, 8> eightByteGroup;           // in image byte order
    std::vector<std::array<std::uint8_t, 3>> registers;   // value byte 0, value byte 1, selector
    std::vector<std::uint8_t> setupBlock1, setupBlock2;   // the parameter blocks as received
    bool configured = false;                              // the closing 0x80 0x0F came
};

class CProgrammerModel {
public:
    explicit CProgrammerModel(SSimConfig config);

    // The updater wrote these bytes; whatever the programmer sends in answer is appended to
    // `reply`. Requests may arrive in any number of pieces.
    void Receive(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& reply);
    // The DTR signal moved. Deasserting it resets the programmer: a half-received request is
    // dropped and the firmware (or the bootloader it was left in) starts again.
    void SetDtr(bool asserted);
    // A fault rule hung the line up; the host ends the connection.
    bool HungUp() const { return m_hungUp; }
    // The host brought the line back (the device is plugged in again).
    void Reconnect();

    const SSimConfig& Config() const { return m_config; }
    ESimState State() const { return m_state; }

    // The programmer's own memories (what the bootloader road writes), 0xFF when erased.
    std::array<std::uint8_t, 0x8000> programMemory;
    std::array<std::uint8_t, 256> eeprom;
    SSocketChip chip;

    // How many replies of each exchange kind were sent, and what the model found wrong in the
    // updater's requests (bad checksum, wrong address, bad challenge answer, ...).
    std::map<std::string, int> exchangeCounts;
    std::vector<std::string> violations;
    // Called for each exchange as it is answered (korvel-sim prints a line per kind).
    std::function<void(const std::string& exchange, int index)> onExchange;
    // From onExchange: the reply it was called for is not sent. A test that holds the programmer
    // at an exchange until the updater has gone drops the reply nobody listens for any more, as
    // a real port that nobody has open drops what comes in.
    void DropReply() { m_dropReply = true; }

private:
    using Handler = void (CProgrammerModel::*)(const std::uint8_t* request, std::size_t length);

    // Waits for `length` more bytes, then hands them to `handler`.
    void Expect(std::size_t length, Handler handler);
    // Sends a reply for one exchange of the named kind, bent by any fault rule that matches.
    void Emit(const std::string& exchange, std::vector<std::uint8_t> bytes);
    void Violation(const std::string& what);

    void OnCommand(const std::uint8_t* request, std::size_t length);
    void OnFirmwareCommand(std::uint8_t command);
    void OnVersionQuery(const std::uint8_t* request, std::size_t length);

    // ---- Bootloader road (sim/bootloader_model.cpp)
    void OnEntry();   // 0xEF to the running firmware
    void OnChallengeAnswer(const std::uint8_t* request, std::size_t length);
    void OnBootloaderCommand(std::uint8_t command);
    void OnWriteFrame(const std::uint8_t* request, std::size_t length);
    void OnVerifyRequest(const std::uint8_t* request, std::size_t length);
    // The block a write frame or verify request names (`request` follows the command byte), or
    // null when the request is refused; what is wrong with it goes to the violations.
    std::uint8_t* RequestedBlock(const std::uint8_t* request, std::size_t length);

    // ---- Socket road (sim/socket_model.cpp)
    // False when `command` is not one of the socket road's.
    bool OnSocketCommand(std::uint8_t command);
    void OnParameterBlock(const std::uint8_t* request, std::size_t length);
    void OnProgramBlock(const std::uint8_t* request, std::size_t length);
    void OnEepromPair(const std::uint8_t* request, std::size_t length);
    void OnEightByteGroup(const std::uint8_t* request, std::size_t length);
    void OnRegisterValue(const std::uint8_t* request, std::size_t length);
    void OnSelectorByte(const std::uint8_t* request, std::size_t length);
    // Sends `blocks` blocks of `memory` unasked, pairs swapped as they went in, then a closing
    // byte: the answer to 'T' and to 'd'.
    void StreamChipBlocks(const std::string& blockExchange, const std::uint8_t* memory, int blocks,
                          const std::string& closingExchange);

    SSimConfig m_config;
    ESimState m_state;
    bool m_hungUp = false;
    bool m_dropReply = false;

    std::vector<std::uint8_t> m_pending;   // bytes collected for the awaited request
    std::size_t m_awaitLength = 1;
    Handler m_awaitHandler = &CProgrammerModel::OnCommand;
    std::uint8_t m_versionCommand = 0;
    std::map<std::string, std::vector<std::uint8_t>> m_lastReply;   // for kRepeatBlock
    std::vector<std::uint8_t>* m_out = nullptr;                     // reply of the current Receive

    // ---- Bootloader road state (sim/bootloader_model.cpp)
    std::uint8_t m_challenge = 0;   // the byte the next answer must be made from
    int m_challengeAnswers = 0;
    bool m_challengeFailed = false;    // a wrong answer came: the entry will not happen
    std::uint8_t m_blockCommand = 0;   // the write or verify frame now arriving
    // Per block command, the address the next frame should carry.
    std::map<std::uint8_t, std::uint32_t> m_nextBlockAddress;

    // ---- Socket road state (sim/socket_model.cpp)
    // A programming session starts at 0x88; the chip is only worked on once both parameter
    // blocks of this session have come.
    int m_parameterBlockAwaited = 0;   // 1 or 2 while a block is being received
    bool m_firstBlockTaken = false;
    bool m_secondBlockTaken = false;
    int m_socketUnit = 0;     // block or pair of the running memory phase
    int m_selectorStep = 0;   // which byte of 0x8E 0x30 0x00 sel 0x00 0x01 is next
    std::uint8_t m_selector = 0;
    bool m_valuePending = false;   // a 'p' value waits for the selector that names it
    std::array<std::uint8_t, 2> m_pendingValue{};
};
