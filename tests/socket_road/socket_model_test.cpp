// The programmer model's socket side on its own: it holds the updater to the protocol, and its
// list of exchange kinds is the one fault rules can name.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "sim/programmer_model.h"
#include "socket_fixture.h"

namespace {

// Talks to the model in raw bytes with no updater between, so a test can send what the updater
// never would. The model lives as long as the object, so violations and chip contents add up over
// one test's Send calls.
class CSocketModel {
public:
    CSocketModel() : model(SSimConfig{}) {}

    std::vector<std::uint8_t> Send(const std::vector<std::uint8_t>& bytes)
    {
        std::vector<std::uint8_t> reply;
        model.Receive(bytes.data(), bytes.size(), reply);
        return reply;
    }
    // Takes the model through the set-up in the order it expects: 0x88 0x81, the first block,
    // 0x82, the second block. A chip command sent without it is recorded as a violation. The
    // replies are dropped here, so a test that cares about them sends the steps itself.
    void SetUpSession()
    {
        Send({0x88, 0x81});
        Send({FirmwareImage::firstParameterBlock,
              FirmwareImage::firstParameterBlock + kFirstParameterBlockSize});
        Send({0x82});
        Send({FirmwareImage::secondParameterBlock,
              FirmwareImage::secondParameterBlock + kSecondParameterBlockSize});
    }

    CProgrammerModel model;
};

}   // namespace

TEST(SocketModelTest, ChipCommandsBeforeTheParameterBlocksAreViolations)
{
    CSocketModel device;
    // The command is echoed all the same, so the breach shows in the violations list and not in
    // the reply.
    EXPECT_EQ(device.Send({'Q'}), std::vector<std::uint8_t>{'Q'});
    ASSERT_EQ(device.model.violations.size(), 1u);
    EXPECT_NE(device.model.violations[0].find("'Q'"), std::string::npos);
}

TEST(SocketModelTest, ParameterBlockThatDiffersIsAViolationButStillAnswered)
{
    CSocketModel device;
    device.Send({0x88, 0x81});
    std::vector<std::uint8_t> block(FirmwareImage::firstParameterBlock,
                                    FirmwareImage::firstParameterBlock + kFirstParameterBlockSize);
    // One flipped bit keeps the block's length right, so the content alone differs.
    block[44] ^= 0x01;
    EXPECT_EQ(device.Send(block), std::vector<std::uint8_t>{0x00});
    ASSERT_EQ(device.model.violations.size(), 1u);
    EXPECT_EQ(device.model.violations[0], "first parameter block differs from the carried one");
}

TEST(SocketModelTest, AbandonedSelectorSequenceLetsTheNextCommandStartAfresh)
{
    CSocketModel device;
    device.SetUpSession();
    device.Send({'p', 0x12, 0x34});
    // 0x8E and 0x30, then the updater gave up and starts the next register write.
    EXPECT_EQ(device.Send({0x8E, 0x30, 'p'}), (std::vector<std::uint8_t>{0x8E, 0x30, 'p'}));
    // The rest of the second write: value 0x56 0x78, then the sequence with selector 0x04. One
    // entry must result, which shows that the abandoned value 0x12 0x34 reached no register.
    device.Send({0x56, 0x78, 0x8E, 0x30, 0x00, 0x04, 0x00, 0x01});
    EXPECT_EQ(device.model.chip.registers,
              (std::vector<std::array<std::uint8_t, 3>>{{0x56, 0x78, 0x04}}));
    // The streamed front() is evaluated only when the expectation fails, so it never runs on an
    // empty list.
    EXPECT_TRUE(device.model.violations.empty()) << device.model.violations.front();
}

TEST(SocketModelTest, OnlyTheClosingValueConfiguresTheChip)
{
    for (const auto& [closing, configured] :
         {std::pair{std::vector<std::uint8_t>{0x80, 0x0F}, true},
          std::pair{std::vector<std::uint8_t>{0x80, 0x0E}, false}}) {
        CSocketModel device;
        device.SetUpSession();
        device.Send({0x8E, 0x30, 0x00, 0x00, 0x00, 0x01});
        // Selector 10 comes last, after 12, as in a whole press.
        for (std::uint8_t selector : {2, 4, 6, 8, 12, 10})
            device.Send({'p', 0x00, selector, 0x8E, 0x30, 0x00, selector, 0x00, 0x01});
        // Sent apart from the closing value, so that the reply checked next holds just the two
        // echoed bytes and the final 0x00.
        device.Send({'p'});
        EXPECT_EQ(device.Send(closing), (std::vector<std::uint8_t>{closing[0], closing[1], 0x00}));
        EXPECT_EQ(device.model.chip.configured, configured);
        // With 0x0E the bytes on the wire look the same as a success; the chip state and one
        // violation tell the two apart.
        EXPECT_EQ(device.model.violations.size(), configured ? 0u : 1u);
    }
}

// A fault rule can name every socket exchange the model answers, and each name is used.
TEST(SocketModelTest, ExchangeKindsAreTheOnesAGoodRoadUses)
{
    CSimPress press([] {
        SSimConfig config;
        config.firmwareVersion = 120;
        return config;
    }());
    std::set<std::string> seen;
    press.model.onExchange = [&](const std::string& exchange, int) { seen.insert(exchange); };
    ASSERT_TRUE(press.Press());

    const auto& names = ExchangeKindNames();
    for (const auto& name : seen)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The socket road's names stand together, from the set-up to the configuration's close.
    const auto first = std::find(names.begin(), names.end(), "setup-88");
    const auto last = std::find(names.begin(), names.end(), "config-close");
    ASSERT_LT(first, last);
    // `last` points at the final name itself, not past it, hence `<=`.
    for (auto name = first; name <= last; ++name)
        EXPECT_TRUE(seen.count(*name)) << *name << " is listed but never answered";
}
