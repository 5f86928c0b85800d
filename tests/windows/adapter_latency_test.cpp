// An FTDI adapter's latency timer read from the real registry: the test writes the key FTDI's
// driver would write for a port (HKLM, the Wine prefix's own registry) and reads it back the way
// the programs do before a press, without asking for more than KEY_READ.

#include <string>

#include <gtest/gtest.h>

#include "services/adapter_latency.h"
#include "tests/windows/ftdi_key.h"

TEST(AdapterLatencyFromTheRegistry, SixteenMillisecondsAreSaidOneIsNot)
{
    {
        const CFtdiKey key("COM77", 16);
        if (key.Error() != ERROR_SUCCESS)
            GTEST_SKIP() << "cannot write HKLM here (error " << key.Error() << ")";
        EXPECT_EQ(AdapterLatencyNote("COM77", ERoad::kBootloader),
                  AdapterLatencyNote("COM77", 16, ERoad::kBootloader));
        EXPECT_EQ(AdapterLatencyNote("\\\\.\\COM77", ERoad::kBootloader),
                  AdapterLatencyNote("COM77", 16, ERoad::kBootloader));
        EXPECT_NE(AdapterLatencyNote("COM77", ERoad::kBootloader).find("up to 16 ms"),
                  std::string::npos);
        EXPECT_EQ(AdapterLatencyNote("COM78", ERoad::kBootloader), "") << "another port's adapter";
    }
    {
        const CFtdiKey key("COM77", 1);
        EXPECT_EQ(AdapterLatencyNote("COM77", ERoad::kBootloader), "");
    }
    EXPECT_EQ(AdapterLatencyNote("COM77", ERoad::kBootloader), "") << "the key is gone";
}
