// Port names a settings file may hold that lead to no serial port: korvel-update, taking the
// name from the file as the window does, must refuse each at its open, at once, with the status
// texts of a failed open and the system's reason, and must leave what the name leads to alone.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"
#include "update/update_procedure.h"

namespace {

using TextLines = std::vector<std::string>;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NonTerminalPortNames, AreRefusedAtOnceWithTheReason)
{
    CScratchFolder folder;
    const std::string regular = folder.File("plain-file");
    std::ofstream(regular) << "a file, not a port";
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string directory = folder.File("folder");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    const std::string dangling = folder.File("dangling");
    ASSERT_EQ(::symlink(folder.File("nowhere").c_str(), dangling.c_str()), 0);

    const struct {
        std::string portName;
        const char* reason;   // the system's words for why it cannot be a port
    } cases[] = {
        {regular, "not a serial port"},
        {"/dev/zero", "not a serial port"},
        {"zero", "not a serial port"},   // a bare name is looked up under /dev
        {"/dev/null", "not a serial port"},
        {fifo, "not a serial port"},
        {directory, "not a serial port"},
        {dangling, "No such file or directory"},
        // A bare name stays under /dev, although the file it would reach exists.
        {"../" + regular.substr(1), "the name steps out of /dev/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portName);
        CScratchFolder workingDirectory;
        std::ofstream(workingDirectory.File("firmware_updater.ini")) << "COM_PORT=" << c.portName;

        const auto started = std::chrono::steady_clock::now();
        const SCliResult result = RunCli({}, workingDirectory.Path(), 30);
        const auto elapsed = std::chrono::steady_clock::now() - started;

        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.OutTextLines(), (TextLines{"Connecting....", "Communication error 2!"}));
        ASSERT_EQ(result.ErrTextLines().size(), 2u) << result.err;
        EXPECT_EQ(result.ErrTextLines()[0],
                  "Settings file: " + workingDirectory.File("firmware_updater.ini"));
        EXPECT_EQ(result.ErrTextLines()[1].rfind("Cannot open " + c.portName, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        // A port that never opened has nothing to wait for: the DTR pulse's pauses, no reply.
        EXPECT_LT(elapsed, std::chrono::milliseconds(kReplyTimeoutMs));
    }
    EXPECT_EQ(FileBytes(regular), "a file, not a port");
}

}   // namespace
