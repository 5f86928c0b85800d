// The build-time tool as the build runs it: its exit status, what it says on stderr, and the
// source it leaves behind (or does not).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/image/image_checks.h"
#include "tests/support/scratch_folder.h"

// Runs the image-storing tool as a separate process and judges it from outside, by its exit
// status, its stderr text and the C++ source it writes. Each test puts a firmware file in the
// fixture's scratch folder, has Arguments() build the command line and hands it to Run(), which
// starts the tool, waits for it and reads back its stderr. One test expects a scrambled image with
// its settings, the other an exact message and no output.
extern char** environ;

namespace {

struct SToolRun {
    // Stays -1 when the tool cannot be started or is ended by a signal, so neither can pass for an
    // expected 0, 1 or 2.
    int exitStatus = -1;
    std::string errors;   // stderr
};

class StoreFirmwareTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.File(name); }

    SToolRun Run(std::vector<std::string> arguments) const
    {
        // The program path goes in before any pointer is taken: a later insert could move the
        // strings and leave argv pointing at freed memory.
        arguments.insert(arguments.begin(), KORVEL_STORE_FIRMWARE);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errorsPath = Path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters when one test calls Run() several times: each run starts with an empty
        // stderr.txt instead of its predecessor's text.
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        SToolRun run;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            if (waitpid(child, &status, 0) == child && WIFEXITED(status))
                run.exitStatus = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.errors = ReadWholeFile(errorsPath);
        return run;
    }

    std::vector<std::string> Arguments(const std::string& firmware, const char* key = "0x12,0x34")
    {
        return {"--firmware", firmware,         "--name", "release.hex", "--scramble-key",
                key,          "--response-key", "0x7E",   "--output",    Path("stored_image.cpp")};
    }

    CScratchFolder m_folder;
};

TEST_F(StoreFirmwareTest, WritesTheScrambledImageAndTheSettings)
{
    const std::string firmware = Path("release.hex");
    // The checksum makes a record's bytes sum to 0 modulo 256: 0x02 + 0x01 + 0xFF = 0x102, so it
    // is 0xFE.
    WriteWholeFile(firmware, ":0200000001FFFE\n:00000001FF\n");
    const SToolRun run = Run(Arguments(firmware));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string source = ReadWholeFile(Path("stored_image.cpp"));
    // 0x01 ^ 0x12, 0xFF ^ 0x34, then unset bytes 0xFF ^ 0x12 and 0xFF ^ 0x34.
    EXPECT_NE(source.find("FirmwareImage::image[kImageSize] = {\n0x13, 0xCB, 0xED, 0xCB,"),
              std::string::npos);
    EXPECT_NE(source.find("info{\"release.hex\", false, {0x12, 0x34},"), std::string::npos);
    EXPECT_NE(source.find("BootloaderResponseKey() { return 0x7E; }"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Path("stored_image.cpp.tmp")));
}

TEST_F(StoreFirmwareTest, StopsWithTheFileTheLineAndTheFault)
{
    const std::string firmware = Path("release.hex");
    WriteWholeFile(firmware, ":0100000012ED\n:0100010034FF\n:00000001FF\n");
    const std::string raw = Path("release.bin");
    WriteWholeFile(raw, "short");
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string errors;
    } cases[] = {
        {Arguments(firmware), 1,
         firmware + ":2: error: checksum is 0xFF, the record's bytes want 0xCA\n"},
        {Arguments(raw), 1,
         raw + ": error: a raw image must be exactly 131590 bytes, this file has 5\n"},
        {Arguments(Path("absent.hex")), 1, Path("absent.hex") + ": error: cannot be opened\n"},
        {Arguments(firmware, "0x123,0x00"), 2,
         "korvel_store_firmware: error: --scramble-key wants two bytes such as 0xA5,0x3C, not "
         "'0x123,0x00'\n"},
        {{"--firmware", firmware},
         2,
         "korvel_store_firmware: error: --firmware, --scramble-key, --response-key and --output "
         "are needed\n"},
    };
    for (const auto& c : cases) {
        const SToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.errors;
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_FALSE(std::filesystem::exists(Path("stored_image.cpp"))) << c.errors;
    }
}

}   // namespace
