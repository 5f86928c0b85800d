// Two hundred presses in one process against programmers served on ptys, the roads and their
// faults taking turns, as a day at the bench would bring them: every press must end as its
// programmer's answers say, and the process must hold no more descriptors and no more heap
// after the last press than after the first round. The figures are printed for the record.

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/reliability/pty_press.h"
#include "tests/support/cli_run.h"
#include "tests/support/fault_rule.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kPresses = 200;
// More heap than this kept after 200 presses is a leak of at least a few kilobytes a press.
constexpr std::size_t kHeapAllowance = 512 * 1024;

struct SSoakProgrammer {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    const char* fault;        // "+" rules: the exchange counts run on from press to press
    const char* lastStatus;   // what every press against it ends with
    bool completes;
};

const SSoakProgrammer kProgrammers[] = {
    {"bootloader road", ESimState::kFirmware, 130, nullptr, "Upgrade completed!", true},
    {"socket road", ESimState::kFirmware, 120, nullptr, "Current operation", true},
    {"plain entry, echo lost", ESimState::kFirmware, 125, "wrong@entry:0+", "Upgrade completed!",
     true},
    {"bad bootloader version", ESimState::kBootloader, 130, "wrong@e5:0+",
     "Communication error 13!", false},
    {"verify repeats a block", ESimState::kBootloader, 130, "repeat@flash-verify:1+",
     "Communication error 15!", false},
    {"unplugged in the verify", ESimState::kBootloader, 130, "hangup@flash-verify:0+",
     "Communication error 15!", false},
    {"chip reads back wrong", ESimState::kFirmware, 120, "corrupt@T-block:5+",
     "Communication error 7!", false},
    {"noise after the set-up", ESimState::kFirmware, 120, "garbage@setup-8f:0+",
     "Communication error 6!", false},
};
constexpr int kKinds = static_cast<int>(std::size(kProgrammers));

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Under the address sanitizer, malloc's own figures stay at zero: its allocator keeps count.
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t HeapInUse()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}
#endif

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(Soak, TwoHundredPressesLeaveNothingBehind)
{
    CScratchFolder folder;
    std::vector<std::unique_ptr<CServedProgrammer>> programmers;
    for (int kind = 0; kind < kKinds; ++kind) {
        const SSoakProgrammer& p = kProgrammers[kind];
        SSimConfig config;
        config.state = p.state;
        config.firmwareVersion = p.firmwareVersion;
        if (p.fault) {
            config.faults.push_back(FaultRule(p.fault));
        }
        programmers.push_back(std::make_unique<CServedProgrammer>(
            config, folder.File("programmer-" + std::to_string(kind))));
    }

    int descriptorsBefore = 0;
    std::size_t heapBefore = 0;
    std::size_t residentBefore = 0;
    for (int press = 0; press < kPresses; ++press) {
        const int kind = press % kKinds;
        const SSoakProgrammer& p = kProgrammers[kind];
        CServedProgrammer& programmer = *programmers[static_cast<std::size_t>(kind)];
        {
            CPtyPress soak(false);
            const SPressOutcome outcome = soak.Press(programmer.Port());
            ASSERT_EQ(outcome.upgraded, p.completes) << "press " << press << ", " << p.name;
            const auto lastStatus =
                std::find_if(soak.events.rbegin(), soak.events.rend(),
                             [](const std::string& e) { return e.rfind("status:", 0) == 0; });
            ASSERT_NE(lastStatus, soak.events.rend());
            ASSERT_EQ(*lastStatus, std::string("status:") + p.lastStatus)
                << "press " << press << ", " << p.name;
        }
        if (programmer.host.HungUp()) {
            std::string error;
            ASSERT_TRUE(programmer.host.Reconnect(&error)) << error;
        }
        // After one round every kind of press has run once and taken what it keeps for good;
        // the figures are taken at the same point of every round.
        if (press == kKinds - 1) {
            descriptorsBefore = OpenDescriptors();
            heapBefore = HeapInUse();
            residentBefore = ResidentBytes();
        }
    }
    const int descriptorsAfter = OpenDescriptors();
    const std::size_t heapAfter = HeapInUse();
    // Resident memory is for the record only: under the address sanitizer its quarantine
    // holds on to freed memory, so it grows without anything leaking.
    const std::size_t residentAfter = ResidentBytes();
    std::printf("soak: %d presses; descriptors %d -> %d; heap in use %zu -> %zu bytes; resident "
                "%zu -> %zu KiB\n",
                kPresses, descriptorsBefore, descriptorsAfter, heapBefore, heapAfter,
                residentBefore / 1024, residentAfter / 1024);
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    EXPECT_LE(heapAfter, heapBefore + kHeapAllowance);
}

}   // namespace
