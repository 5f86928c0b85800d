#include <gtest/gtest.h>

#include "tests/support/recorder.h"
#include "update/device_link.h"

TEST(TransactTest, WithoutPortFailsAndTouchesNothing)
{
    CRecorder recorder;
    CDeviceLink link(nullptr, &recorder);
    std::uint8_t cell = 0x42;
    const std::uint8_t request = 0x51;
    EXPECT_FALSE(link.Transact(&cell, 1, &request, 1));
    EXPECT_EQ(cell, 0x42);
    EXPECT_TRUE(recorder.trace.empty());
}
