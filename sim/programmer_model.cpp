#include "sim/programmer_model.h"

#include <algorithm>
#include <utility>

#include "bootloader/bootloader_protocol.h"
#include "update/state_probe.h"

namespace {

struct SFaultName {
    EFaultKind kind;
    const char* name;
};
constexpr SFaultName kFaultNames[] = {
    {EFaultKind::kSilence, "silence"},    {EFaultKind::kWrongByte, "wrong"},
    {EFaultKind::kShortReply, "short"},   {EFaultKind::kGarbage, "garbage"},
    {EFaultKind::kHangUp, "hangup"},      {EFaultKind::kCorruptBlock, "corrupt"},
    {EFaultKind::kRepeatBlock, "repeat"},
};

bool Matches(const SFaultRule& rule, const std::string& exchange, int index)
{
    return rule.exchange == exchange && (rule.onward ? index >= rule.index : index == rule.index);
}

// Keeps the last three decimal digits and pads with zeros: 130 gives "130", 7 gives "007" and 1130
// gives "130" again.
std::vector<std::uint8_t> ThreeDigits(unsigned value)
{
    return {static_cast<std::uint8_t>('0' + value / 100 % 10),
            static_cast<std::uint8_t>('0' + value / 10 % 10),
            static_cast<std::uint8_t>('0' + value % 10)};
}

}   // namespace

std::string HexByte(std::uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

const std::vector<std::string>& ExchangeKindNames()
{
    // A name passed to Emit must also stand here, or ParseFaultRule refuses rules for it; Emit
    // itself does not check.
    static const std::vector<std::string> names = {
        // update procedure
        "probe",
        "sv",
        "dv",
        // bootloader road
        "entry",
        "challenge",
        "e5",
        "flash-write",
        "flash-verify",
        "eeprom-write",
        "eeprom-verify",
        "e7",
        // socket road
        "setup-88",
        "setup-81",
        "setup-block1",
        "setup-82",
        "setup-block2",
        "setup-8f",
        "cmd-Q",
        "Q-block",
        "Q-close",
        "cmd-T",
        "T-block",
        "T-close",
        "cmd-i",
        "i-pair",
        "i-close",
        "cmd-d",
        "d-block",
        "d-close",
        "cmd-h",
        "h-group",
        "nine",
        "config-echo",
        "p-value",
        "config-close",
    };
    return names;
}

// For "silence@flash-verify:5+" the text splits at '@', the '+' is taken off the end, and the
// colon then separates "flash-verify" from 5. The caller's rule is assigned only after every check
// has passed, so a failure leaves it untouched.
bool ParseFaultRule(const std::string& text, SFaultRule* rule, std::string* error)
{
    const auto at = text.find('@');
    if (at == std::string::npos) {
        *error = "expected KIND@EXCHANGE[:INDEX][+], got \"" + text + "\"";
        return false;
    }
    const std::string kind = text.substr(0, at);
    std::string where = text.substr(at + 1);
    const auto known = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                    [&](const SFaultName& f) { return kind == f.name; });
    if (known == std::end(kFaultNames)) {
        *error = "unknown fault \"" + kind +
                 "\" (silence, wrong, short, garbage, hangup, corrupt, repeat)";
        return false;
    }
    SFaultRule parsed;
    parsed.kind = known->kind;
    if (!where.empty() && where.back() == '+') {
        parsed.onward = true;
        where.pop_back();
    }
    const auto colon = where.find(':');
    // Without a colon the length is npos, which takes the whole remainder, and the index keeps its
    // default of 0.
    parsed.exchange = where.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string number = where.substr(colon + 1);
        // At most six digits, so the largest index is 999999 and std::stoi cannot overflow; signs
        // and spaces are refused too.
        if (number.empty() || number.size() > 6 ||
            !std::all_of(number.begin(), number.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            *error = "bad exchange index \"" + number + "\" in \"" + text + "\"";
            return false;
        }
        parsed.index = std::stoi(number);
    }
    const auto& names = ExchangeKindNames();
    if (std::find(names.begin(), names.end(), parsed.exchange) == names.end()) {
        *error = "unknown exchange \"" + parsed.exchange + "\" in \"" + text + "\"";
        return false;
    }
    *rule = parsed;
    return true;
}

// The index is always written out, so "silence@e7" comes back as "silence@e7:0", which parses to
// the same rule.
std::string FaultRuleText(const SFaultRule& rule)
{
    std::string text;
    for (const auto& f : kFaultNames)
        if (f.kind == rule.kind)
            text = f.name;
    text += "@" + rule.exchange + ":" + std::to_string(rule.index);
    if (rule.onward)
        text += "+";
    return text;
}

// The state is read from m_config because the parameter has been moved from by then; this relies
// on m_config being declared before m_state.
CProgrammerModel::CProgrammerModel(SSimConfig config)
    : m_config(std::move(config)), m_state(m_config.state)
{
    programMemory.fill(0xFF);
    eeprom.fill(0xFF);
    chip.programMemory.fill(0xFF);
    chip.eeprom.fill(0xFF);
    chip.eightByteGroup.fill(0xFF);
}

void CProgrammerModel::Receive(const std::uint8_t* data, std::size_t length,
                               std::vector<std::uint8_t>& reply)
{
    m_out = &reply;
    // A hang-up raised by a handler also ends this loop, so the remaining bytes of the same write
    // are dropped.
    for (std::size_t i = 0; i < length && !m_hungUp; ++i) {
        m_pending.push_back(data[i]);
        if (m_pending.size() < m_awaitLength)
            continue;
        // The handler may arm the next expectation itself; otherwise a command comes next.
        const Handler handler = m_awaitHandler;
        // The request moves to its own buffer and the default expectation is restored before the
        // handler runs; restoring it afterwards would wipe out what the handler armed. For "SV\r",
        // 'S' goes to OnCommand alone, which leads to Expect(2), and 'V' and '\r' then arrive
        // together at OnVersionQuery.
        std::vector<std::uint8_t> request;
        request.swap(m_pending);
        m_awaitLength = 1;
        m_awaitHandler = &CProgrammerModel::OnCommand;
        (this->*handler)(request.data(), request.size());
    }
    m_out = nullptr;
}

void CProgrammerModel::SetDtr(bool asserted)
{
    if (asserted)
        return;
    // Only the request being collected is forgotten. Exchange counts and last replies survive, so
    // fault indices go on counting across a reset.
    m_pending.clear();
    m_awaitLength = 1;
    m_awaitHandler = &CProgrammerModel::OnCommand;
}

void CProgrammerModel::Reconnect()
{
    m_hungUp = false;
    SetDtr(false);
}

void CProgrammerModel::Expect(std::size_t length, Handler handler)
{
    m_awaitLength = length;
    m_awaitHandler = handler;
}

void CProgrammerModel::Violation(const std::string& what)
{
    violations.push_back(what);
}

void CProgrammerModel::Emit(const std::string& exchange, std::vector<std::uint8_t> bytes)
{
    const int index = exchangeCounts[exchange]++;
    if (onExchange)
        onExchange(exchange, index);
    if (std::exchange(m_dropReply, false))
        bytes.clear();
    std::vector<std::uint8_t> previous = m_lastReply[exchange];
    m_lastReply[exchange] = bytes;
    for (const SFaultRule& rule : m_config.faults) {
        if (!Matches(rule, exchange, index))
            continue;
        switch (rule.kind) {
        case EFaultKind::kSilence:
            bytes.clear();
            break;
        case EFaultKind::kWrongByte:
            if (!bytes.empty())
                bytes[0] ^= 0xFF;
            break;
        case EFaultKind::kShortReply:
            bytes.resize(bytes.size() / 2);
            break;
        case EFaultKind::kGarbage: {
            const std::size_t n = bytes.size() + 1;
            bytes.clear();
            for (std::size_t i = 0; i < n; ++i)
                bytes.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 37)));
            break;
        }
        case EFaultKind::kHangUp:
            m_hungUp = true;
            return;
        case EFaultKind::kCorruptBlock:
            if (!bytes.empty())
                bytes[bytes.size() / 2 > 0 ? (bytes.size() - 1) / 2 : 0] ^= 0x5A;
            break;
        case EFaultKind::kRepeatBlock:
            if (!previous.empty())
                bytes = previous;
            break;
        }
    }
    if (m_out)
        m_out->insert(m_out->end(), bytes.begin(), bytes.end());
}

void CProgrammerModel::OnCommand(const std::uint8_t* request, std::size_t)
{
    switch (m_state) {
    case ESimState::kSilent:
        return;
    case ESimState::kBootloader:
        OnBootloaderCommand(request[0]);
        return;
    case ESimState::kExhausted:
        // Other bytes are swallowed in this state without a violation.
        if (request[0] == kStateProbe)
            Emit("probe", {kStateExhausted});
        return;
    case ESimState::kFirmware:
        OnFirmwareCommand(request[0]);
        return;
    }
}

void CProgrammerModel::OnFirmwareCommand(std::uint8_t command)
{
    switch (command) {
    case kStateProbe:
        Emit("probe", {kStateFirmware});
        return;
    case 'S':
    case 'D':
        // Both version commands share one handler, so the letter is kept to choose between "sv"
        // and "dv" once the query is complete.
        m_versionCommand = command;
        Expect(2, &CProgrammerModel::OnVersionQuery);
        return;
    case kBootloaderEnter:
        OnEntry();
        return;
    default:
        // A byte is reported as unknown only after the socket road has declined it.
        if (!OnSocketCommand(command))
            Violation("unknown firmware command " + HexByte(command));
        return;
    }
}

void CProgrammerModel::OnVersionQuery(const std::uint8_t* request, std::size_t)
{
    // Both bytes are already consumed when the query is refused, so no reply goes out and the next
    // byte is read as a new command.
    if (request[0] != 'V' || request[1] != '\r') {
        Violation("malformed version query");
        return;
    }
    // Three digits, then the firmware's build letters (not read by the updater).
    std::vector<std::uint8_t> reply = ThreeDigits(m_config.firmwareVersion);
    // With version 130 the full reply is the six bytes "130KV\r".
    reply.insert(reply.end(), {'K', 'V', '\r'});
    Emit(m_versionCommand == 'S' ? "sv" : "dv", reply);
}
