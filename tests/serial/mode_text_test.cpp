#include <gtest/gtest.h>

#include "serial/mode_text.h"

namespace {

struct SModeCase {
    const char* text;
    bool valid;
    std::optional<std::int32_t> baud = std::nullopt;
    std::optional<std::uint8_t> size = std::nullopt, parity = std::nullopt, stop = std::nullopt;
};

TEST(ParseModeText, ClassicAndKeywordForms)
{
    using std::nullopt;
    const SModeCase cases[] = {
        {"19200,n,8,1", true, 19200, 8, 0, 0},
        {"baud=19200 parity=n data=8 stop=1", true, 19200, 8, 0, 0},
        {"COM1: 9600,e,7,2", true, 9600, 7, 2, 2},
        {"com2:4800,O,8,1", true, 4800, 8, 1, 0},
        {"  BAUD=115200   PARITY=M ", true, 115200, nullopt, 3, nullopt},
        {"110,s,5,1.5", true, 110, 5, 4, 1},
        {"19,n,8,1", true, 19200, 8, 0, 0},   // MODE's abbreviation
        {"96", true, 9600, nullopt, nullopt, nullopt},
        {"9600, n , 8 , 1", true, 9600, 8, 0, 0},
        {",,7", true, nullopt, 7, nullopt, nullopt},
        {"stop=1.5 data=5", true, nullopt, 5, nullopt, 1},
        // Refused
        {"", false},
        {"   ", false},
        {",,,", false},
        {"9600,n,8,1,x", false},
        {"9600,x,8,1", false},
        {"9600,n,9,1", false},
        {"9600,n,4,1", false},
        {"9600,n,8,3", false},
        {"9600,n,8,1.5", false},   // one and a half stop bits only with five data bits
        {"-9600,n,8,1", false},
        {"0,n,8,1", false},
        {"99999999999,n,8,1", false},
        {"baud=9600 xon=on", false},
        {"baud=", false},
        {"baud=9600 8", false},
        {"fast", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SLineMode mode;
        mode.baudRate = 1;   // untouched when refused
        ASSERT_EQ(ParseModeText(c.text, &mode), c.valid);
        if (!c.valid) {
            EXPECT_EQ(mode.baudRate, 1);
            continue;
        }
        EXPECT_EQ(mode.baudRate, c.baud);
        EXPECT_EQ(mode.byteSize, c.size);
        EXPECT_EQ(mode.parity, c.parity);
        EXPECT_EQ(mode.stopBits, c.stop);
    }
}

}   // namespace
