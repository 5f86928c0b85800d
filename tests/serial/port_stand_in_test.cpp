// The stand-in every fake port builds on answers as a real port on a quiet line would: a fake
// that leaves an operation to it must not see an answer no port gives.

#include <gtest/gtest.h>

#include "serial/port_stand_in.h"

TEST(PortStandInTest, OpenAndQuietAtTheLineSettings)
{
    CPortStandIn port;
    // Filled with non-zero values so that a read that stored anything, even a zero, would show in
    // the first byte.
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Read(4, buffer), 0) << "silence is a timeout, not a failure";
    EXPECT_EQ(buffer[0], 1) << "nothing came, so nothing is written";
    EXPECT_FALSE(port.ReadByte(buffer));
    EXPECT_EQ(port.Write(4, buffer), 4);
    EXPECT_TRUE(port.WriteByte(buffer));
    EXPECT_EQ(port.GetBaudRate(), kLineBaudRate);
    EXPECT_EQ(port.GetParity(), kLineParity);
    EXPECT_FALSE(port.GetParityCheck());
    for (std::uint32_t index = kReadIntervalTimeout; index <= kWriteTotalTimeoutConstant; ++index)
        EXPECT_EQ(port.GetTimeout(index), 0) << "a fresh record has no limit, index " << index;
    EXPECT_TRUE(port.PurgeInput());
    EXPECT_TRUE(port.PurgeOutput());
    EXPECT_TRUE(port.EscapeFunction(kClrDtr));
}

TEST(PortStandInTest, KeepsWhatWasSetAndRefusesWhatNoPortTakes)
{
    CPortStandIn port;
    // The arguments go read total, write total, read interval, which isn't the index order; three
    // different values expose a swap.
    EXPECT_TRUE(port.SetTimeouts(5000, 4000, 500));
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutConstant), 5000);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutConstant), 4000);
    EXPECT_EQ(port.GetTimeout(kReadIntervalTimeout), 500);
    // 0x100 sits above the low byte and is dropped, so the 7 reads back under the plain multiplier
    // index.
    EXPECT_TRUE(port.SetTimeout(0x100 | kReadTotalTimeoutMultiplier, 7)) << "the low byte counts";
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutMultiplier), 7);
    // True here doesn't mean that a value was stored: reading index 9 back still gives -1.
    EXPECT_TRUE(port.SetTimeout(9, 1)) << "another index leaves the record as it is";
    EXPECT_EQ(port.GetTimeout(9), -1);

    EXPECT_TRUE(port.SetBaudRate(9600));
    EXPECT_TRUE(port.SetParity(3, 2));
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetParity(), 2);
    EXPECT_TRUE(port.GetParityCheck());
    // Replaces both values set above: 9600 becomes 4800, and parity 2 becomes 1 for "o".
    EXPECT_TRUE(port.Configure("baud=4800 parity=o data=7 stop=2"));
    EXPECT_EQ(port.GetBaudRate(), 4800);
    EXPECT_EQ(port.GetParity(), 1);

    EXPECT_FALSE(port.SetBaudRate(0));
    EXPECT_FALSE(port.SetParity(0, 5));
    EXPECT_FALSE(port.SetStopBits(3));
    EXPECT_FALSE(port.Configure("4800,x,8,1"));
    EXPECT_FALSE(port.EscapeFunction(7));
    // A transfer that no port takes fails as it fails on the real ones.
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(-1, &byte), -1);
    EXPECT_EQ(port.Write(-1, &byte), -1);
    EXPECT_EQ(port.Read(1, nullptr), -1);
    EXPECT_EQ(port.Write(1, nullptr), -1);
    // A null buffer is accepted when the count is 0, while a count of 1 with null fails.
    EXPECT_EQ(port.Write(0, nullptr), 0);
    EXPECT_EQ(port.GetBaudRate(), 4800) << "a refused value changes nothing";
    EXPECT_EQ(port.GetParity(), 1);
}

TEST(PortStandInTest, ClosedFailsEverythingAndOpenComesBackAt19200)
{
    CPortStandIn port;
    // Neither 100 nor 9600 is a fresh port's value, so the checks after reopening can tell kept
    // from reset.
    ASSERT_TRUE(port.SetTimeouts(100, 200, 10));
    ASSERT_TRUE(port.SetBaudRate(9600));
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close()) << "closed already is closed";
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(1, &byte), -1);
    EXPECT_EQ(port.Write(1, &byte), -1);
    EXPECT_EQ(port.GetBaudRate(), -1);
    EXPECT_EQ(port.GetParity(), -1);
    EXPECT_EQ(port.GetTimeout(kReadIntervalTimeout), -1);
    EXPECT_FALSE(port.SetTimeouts(1, 1, 1));
    EXPECT_FALSE(port.SetBaudRate(19200));
    EXPECT_FALSE(port.Configure("19200,n,8,1"));
    EXPECT_FALSE(port.PurgeInput());
    EXPECT_FALSE(port.EscapeFunction(kSetDtr));

    // Reopening drops the 9600 but keeps the 100, which also shows that the refused SetTimeouts(1,
    // 1, 1) stored nothing.
    EXPECT_TRUE(port.Open("anything"));
    EXPECT_EQ(port.GetBaudRate(), kLineBaudRate);
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutConstant), 100) << "timeouts outlive an open";
}
