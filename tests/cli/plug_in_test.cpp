// Updating on plug-in: the udev rule korvel-update writes for an adapter (never one that a
// device's own words can bend), the lock that keeps one road a programmer whatever the adapter
// is called, and the press's end record as the journal and the --report file keep it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/programmer_lock.h"
#include "cli/udev_rule.h"
#include "services/journal_record.h"
#include "services/press_end.h"
#include "station/road_event.h"
#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/fake_machine.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

SUsbAdapter Ftdi(const std::string& serial)
{
    return {.vendorId = "0403",
            .productId = "6001",
            .product = "FT232R USB UART",
            .manufacturer = "FTDI",
            .serial = serial};
}

// The end a --report file closes with: its line, the event, and its record by field name.
struct SReportEnd {
    std::string line;
    std::optional<SRoadEvent> event;
    std::map<std::string, std::string> fields;
};

SReportEnd LastEndOf(const std::string& report)
{
    SReportEnd end;
    std::ifstream lines(report);
    for (std::string line; std::getline(lines, line);)
        end.line = line;
    end.event = ParseRoadEvent(end.line);
    if (end.event)
        for (const SRecordField& field : end.event->record)
            end.fields[field.name] = field.value;
    return end;
}

// --- the rule -----------------------------------------------------------------------------

TEST(UdevRuleTest, MatchesTheAdapterStartsItsUnitAndKeepsModemManagerOff)
{
    std::string error;
    const std::string rule = UdevRuleText(Ftdi("A12345"), false, &error);
    EXPECT_EQ(error, "");
    EXPECT_NE(rule.find("\nACTION!=\"remove\", SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", "
                        "ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A12345\", "
                        "ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"systemd\", "
                        "ENV{SYSTEMD_WANTS}+=\"korvel-update@%k.service\"\n"),
              std::string::npos)
        << rule;
    // Every other line is a comment: udev reads nothing else into it.
    std::istringstream lines(rule);
    int ruleLines = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("#"))
            ++ruleLines;
    EXPECT_EQ(ruleLines, 1) << rule;
}

TEST(UdevRuleTest, AnySerialMatchesTheIdsAlone)
{
    for (const std::string serial : {"A12345", ""}) {
        std::string error;
        const std::string rule = UdevRuleText(Ftdi(serial), true, &error);
        EXPECT_NE(rule.find("ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{"),
                  std::string::npos)
            << rule;
        EXPECT_EQ(rule.find("ATTRS{serial}"), std::string::npos) << rule;
    }
}

struct SRefusedAdapter {
    const char* name;
    SUsbAdapter adapter;
    bool anySerial;
    const char* why;   // what the reason says
};

class UdevRuleRefusedTest : public testing::TestWithParam<SRefusedAdapter> {};

// What sysfs reads is what the device said: none of it may widen the match, end the value, or
// start a rule line of its own.
TEST_P(UdevRuleRefusedTest, SaysWhyAndWritesNothing)
{
    std::string error;
    EXPECT_EQ(UdevRuleText(GetParam().adapter, GetParam().anySerial, &error), "");
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    , UdevRuleRefusedTest,
    testing::Values(
        SRefusedAdapter{"NoSerial", Ftdi(""), false, "has no serial number"},
        SRefusedAdapter{"QuoteEndsTheValue", Ftdi("A1\", RUN+=\"/bin/sh"), false,
                        "characters a rule must not carry"},
        SRefusedAdapter{"GlobWidensTheMatch", Ftdi("A*"), false,
                        "characters a rule must not carry"},
        SRefusedAdapter{"NewlineStartsARule", Ftdi("A1\nRUN+=\"x\""), false,
                        "characters a rule must not carry"},
        SRefusedAdapter{"Backslash", Ftdi("A1\\"), false, "characters a rule must not carry"},
        SRefusedAdapter{"Space", Ftdi("A 1"), false, "characters a rule must not carry"},
        SRefusedAdapter{"VendorNotHex",
                        {.vendorId = "04g3", .productId = "6001", .serial = "A1"},
                        false,
                        "not four hex digits"},
        SRefusedAdapter{"ProductTooShort",
                        {.vendorId = "0403", .productId = "601", .serial = "A1"},
                        true,
                        "not four hex digits"},
        SRefusedAdapter{"VendorWithAQuote",
                        {.vendorId = "04\"3", .productId = "6001", .serial = "A1"},
                        true,
                        "not four hex digits"}),
    [](const testing::TestParamInfo<SRefusedAdapter>& info) { return info.param.name; });

// The ids and serial number come from the USB device above the tty in sysfs, KORVEL_SYS_ROOT
// standing in for /sys.
class UdevRuleFromSysfsTest : public testing::Test {
protected:
    void SetUp() override { setenv("KORVEL_SYS_ROOT", m_machine.Root("sys").c_str(), 1); }
    void TearDown() override { unsetenv("KORVEL_SYS_ROOT"); }

    CFakeMachine m_machine;
};

TEST_F(UdevRuleFromSysfsTest, PrintsTheRuleOfTheAdapterAtThePort)
{
    PlugUsbAdapter(m_machine, "ttyUSB0", "1-1",
                   {{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "A12345"}});
    const SCliResult result = RunCli({"--udev-rule", "/dev/ttyUSB0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("ATTRS{serial}==\"A12345\""), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(UdevRuleFromSysfsTest, RefusesAPortWithoutASerialNumberOrNoUsbAdapter)
{
    PlugUsbAdapter(m_machine, "ttyUSB1", "1-2", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
    m_machine.Write("sys/class/tty/ttyS0/dev", "4:64\n");
    const struct {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"--udev-rule", "/dev/ttyUSB1"}, "has no serial number"},
        {{"--udev-rule", "/dev/ttyS0"}, "is no USB adapter"},
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.args[1];
        EXPECT_EQ(result.out, "") << c.args[1];
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
    }
    // With any serial, the adapter without one gets its rule.
    const SCliResult any = RunCli({"--udev-rule", "/dev/ttyUSB1", "--any-serial"});
    EXPECT_EQ(any.exitCode, 0) << any.err;
    EXPECT_NE(any.out.find("ATTRS{idVendor}==\"1a86\""), std::string::npos) << any.out;
}

// --- one road a programmer ------------------------------------------------------------------

// Two device nodes (pseudo-terminals standing in for ttyUSB0 and, after a re-plug, ttyUSB1),
// each with the USB device above it in a fake sysfs, and a lock folder of the test's own.
class ProgrammerLockTest : public testing::Test {
protected:
    void SetUp() override { setenv("KORVEL_LOCK_DIR", m_locks.Path().c_str(), 1); }
    void TearDown() override { unsetenv("KORVEL_LOCK_DIR"); }

    // The pty's sysfs entry is found by its short name ("/dev/pts/5" is "5").
    void Plug(const CPtyPair& pty, const std::string& usbFolder, const std::string& serial)
    {
        PlugUsbAdapter(m_machine, ShortDeviceName(pty.SlavePath()), usbFolder,
                       {{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", serial}});
    }

    CFakeMachine m_machine;
    CScratchFolder m_locks;
    CPtyPair m_first;
    CPtyPair m_second;
};

TEST_F(ProgrammerLockTest, OneAdapterUnderTwoDeviceNodesIsOneProgrammer)
{
    Plug(m_first, "1-1", "A12345");
    Plug(m_second, "1-2", "A12345");
    const CProgrammerLock first(m_first.SlavePath(), m_machine.Roots());
    const CProgrammerLock second(m_second.SlavePath(), m_machine.Roots());
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(first.Identity(), "0403:6001:A12345");
    EXPECT_EQ(second.Identity(), first.Identity());
}

TEST_F(ProgrammerLockTest, TwoAdaptersAreTwoProgrammers)
{
    Plug(m_first, "1-1", "A12345");
    Plug(m_second, "1-2", "B67890");
    const CProgrammerLock first(m_first.SlavePath(), m_machine.Roots());
    const CProgrammerLock second(m_second.SlavePath(), m_machine.Roots());
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.Held());
    EXPECT_EQ(first.Problem() + second.Problem(), "");
}

TEST_F(ProgrammerLockTest, ADeviceAndASymlinkToItAreOneProgrammer)
{
    // No USB device above it: the device's own number names it.
    const std::string symlinkPath = m_locks.File("by-id-link");
    std::filesystem::create_symlink(m_first.SlavePath(), symlinkPath);
    const CProgrammerLock first(m_first.SlavePath(), m_machine.Roots());
    const CProgrammerLock second(symlinkPath, m_machine.Roots());
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.Identity().starts_with("device ")) << second.Identity();
}

// The service runs with umask 077 as a dynamic user of its own: the lock it leaves must still
// open for the next instance's user, or that one would run without it.
TEST_F(ProgrammerLockTest, TheLockFileOpensForEveryUserWhateverTheUmask)
{
    Plug(m_first, "1-1", "A12345");
    const mode_t umask = ::umask(077);
    const CProgrammerLock lock(m_first.SlavePath(), m_machine.Roots());
    ::umask(umask);
    struct stat info {};
    ASSERT_EQ(::stat(m_locks.File("korvel-update-usb-0403-6001-A12345.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A press that ends leaves no file behind: the lock folder is every program's.
TEST_F(ProgrammerLockTest, NothingIsLeftOnceThePressHasEnded)
{
    Plug(m_first, "1-1", "A12345");
    {
        const CProgrammerLock lock(m_first.SlavePath(), m_machine.Roots());
        EXPECT_TRUE(lock.Held());
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_locks.Path()));
}

// A lock on a file that its holder has removed (a press ending while another opened it) holds
// nothing: the name stands for a new file, and the lock on that one is what counts.
TEST_F(ProgrammerLockTest, ALockOnARemovedFileHoldsNothing)
{
    Plug(m_first, "1-1", "A12345");
    Plug(m_second, "1-2", "A12345");
    const std::string file = m_locks.File("korvel-update-usb-0403-6001-A12345.lock");
    std::ofstream(file) << "";
    const int stale = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(stale, 0);
    ::unlink(file.c_str());
    ASSERT_EQ(::flock(stale, LOCK_EX | LOCK_NB), 0);   // held on the removed file only
    const CProgrammerLock second(m_second.SlavePath(), m_machine.Roots());
    EXPECT_TRUE(second.Held());
    EXPECT_TRUE(std::filesystem::exists(file)) << "taken on a file of its own name";
    EXPECT_FALSE(CProgrammerLock(m_first.SlavePath(), m_machine.Roots()).Held());
    ::close(stale);
}

TEST_F(ProgrammerLockTest, FreeAgainOnceThePressHasEnded)
{
    Plug(m_first, "1-1", "A12345");
    Plug(m_second, "1-2", "A12345");
    {
        const CProgrammerLock first(m_first.SlavePath(), m_machine.Roots());
    }
    EXPECT_TRUE(CProgrammerLock(m_second.SlavePath(), m_machine.Roots()).Held());
}

// A second korvel-update on a programmer that one is updating says so and sends nothing.
class SecondPressTest : public CliEndToEndTest {
protected:
    void SetUp() override { setenv("KORVEL_LOCK_DIR", m_locks.Path().c_str(), 1); }
    void TearDown() override
    {
        unsetenv("KORVEL_LOCK_DIR");
        CliEndToEndTest::TearDown();
    }
    CScratchFolder m_locks;
};

TEST_F(SecondPressTest, LeavesTheLineAloneAndSaysWhy)
{
    Serve({});
    const CProgrammerLock running(Port(), SPortListRoots{});
    ASSERT_TRUE(running.Held());
    const std::string report = m_dir.File("report.jsonl");
    const SCliResult result = RunCli({"--port", Port(), "--yes", "--report", report});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Another korvel-update is updating the programmer on this adapter"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(m_model->exchangeCounts.empty()) << "the second press talked to the programmer";
    const SReportEnd end = LastEndOf(report);
    ASSERT_TRUE(end.event) << end.line;
    EXPECT_EQ(end.event->kind, ERoadEventKind::kEnd);
    EXPECT_EQ(end.event->result, ERoadResult::kFailed);
}

// --- the record -------------------------------------------------------------------------------

SPressEnd EndOf(const std::string& result)
{
    return {.message = "Upgrade completed!",
            .result = result,
            .port = "/dev/ttyUSB0",
            .adapter = "FT232R USB UART A12345 0403:6001",
            .road = ERoad::kBootloader,
            .box = "",
            .firmwareBefore = "130",
            .image = "demo-firmware.hex CRC-32 0x01234567 (demonstration image, not firmware)",
            .seconds = 39.25};
}

struct SPriorityCase {
    const char* result;
    const char* priority;
};

class JournalRecordTest : public testing::TestWithParam<SPriorityCase> {};

// One entry through the sink, every field once, the empty box among them; the priority by the
// result, so that `journalctl -p err` lists the failures and nothing else.
TEST_P(JournalRecordTest, OneEntryWithEveryField)
{
    std::vector<std::vector<std::string>> sent;
    const CJournalSink fake = [&](const std::vector<std::string>& fields, std::string*) {
        sent.push_back(fields);
        return true;
    };
    std::string error;
    ASSERT_TRUE(WriteJournalRecord(EndOf(GetParam().result), fake, &error));
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<std::string> expected = {
        "MESSAGE=Upgrade completed!",
        std::string("PRIORITY=") + GetParam().priority,
        "SYSLOG_IDENTIFIER=korvel-update",
        "MESSAGE_ID=d2e8689d2c184d99bdd6b6fcf43b37b5",
        "KORVEL_PORT=/dev/ttyUSB0",
        "KORVEL_ADAPTER=FT232R USB UART A12345 0403:6001",
        "KORVEL_ROAD=bootloader",
        std::string("KORVEL_RESULT=") + GetParam().result,
        "KORVEL_BOX=",
        "KORVEL_FIRMWARE_BEFORE=130",
        "KORVEL_IMAGE=demo-firmware.hex CRC-32 0x01234567 (demonstration image, not firmware)",
        "KORVEL_SECONDS=39.2",
    };
    EXPECT_EQ(sent[0], expected);
}

INSTANTIATE_TEST_SUITE_P(, JournalRecordTest,
                         testing::Values(SPriorityCase{"completed", "6"},
                                         SPriorityCase{"failed", "3"},
                                         SPriorityCase{"stopped", "5"}),
                         [](const testing::TestParamInfo<SPriorityCase>& info) {
                             return std::string(info.param.result);
                         });

TEST(JournalRecordKindTest, ACheckIsAnotherKindOfRecord)
{
    SPressEnd check = EndOf("completed");
    check.kind = EPressEndKind::kCheck;
    const auto fields = JournalFields(check);
    EXPECT_NE(
        std::find(fields.begin(), fields.end(), "MESSAGE_ID=dbb24b0c73024a1a9cbf10f36cb3aaff"),
        fields.end());
}

TEST(JournalRecordKindTest, ASinkThatRefusesSaysWhy)
{
    const CJournalSink refusing = [](const std::vector<std::string>&, std::string* error) {
        *error = "no journal";
        return false;
    };
    std::string error;
    EXPECT_FALSE(WriteJournalRecord(EndOf("failed"), refusing, &error));
    EXPECT_EQ(error, "no journal");
}

// The service manager names the journal's stream by device and inode: stderr is the journal
// only when it is that very stream.
TEST(JournalStreamTest, StderrIsTheJournalOnlyWhenItIsTheNamedStream)
{
    struct stat info {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &info), 0);
    const std::string self = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    const std::string other = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino + 1);
    for (const auto& [stream, expected] :
         {std::pair<std::string, bool>{self, true}, {other, false}, {"nonsense", false}}) {
        setenv("JOURNAL_STREAM", stream.c_str(), 1);
        EXPECT_EQ(StderrGoesToJournal(), expected) << stream;
    }
    unsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(StderrGoesToJournal());
}

// The report's end line has the journal's fields, named the same, and a station reading it back
// keeps them.
class ReportRecordTest : public CliEndToEndTest {};

TEST_F(ReportRecordTest, TheEndLineCarriesTheRecordFields)
{
    const struct {
        SSimConfig config;
        const char* result;
        const char* box;
    } cases[] = {
        {{}, "completed", ""},
        {{.faults = {{EFaultKind::kWrongByte, "flash-verify", 3, true}}},
         "failed",
         "Communication error 15b"},
    };
    for (const auto& c : cases) {
        Serve(c.config);
        const std::string report = m_dir.File(std::string(c.result) + ".jsonl");
        RunCli({"--port", Port(), "--yes", "--report", report});
        m_host->Stop();
        SReportEnd end = LastEndOf(report);
        ASSERT_TRUE(end.event) << end.line;
        auto& fields = end.fields;
        EXPECT_EQ(end.event->record.size(), PressEndFields(SPressEnd{}).size()) << end.line;
        EXPECT_EQ(fields["KORVEL_PORT"], Port());
        EXPECT_EQ(fields["KORVEL_RESULT"], c.result);
        EXPECT_EQ(fields["KORVEL_ROAD"], "bootloader");
        EXPECT_EQ(fields["KORVEL_FIRMWARE_BEFORE"], "130");
        EXPECT_EQ(fields["KORVEL_BOX"], c.box);
        EXPECT_EQ(fields["KORVEL_IMAGE"], CarriedImageWords());
        EXPECT_EQ(RoadEventJson(*end.event), end.line) << "read back, the line is written the same";
    }
}

// Stopped while the programmer holds the fifth block's reply: the record says where it stood
// and blames no exchange (the refused transfer's box is not the road's).
TEST_F(ReportRecordTest, AStoppedPressBlamesNoExchange)
{
    SSimConfig config;
    config.faults.push_back({EFaultKind::kSilence, "flash-write", 5, true});
    Serve(config);
    const std::string report = m_dir.File("stopped.jsonl");
    std::unique_ptr<CBackgroundProgram> press;
    std::atomic<bool> signalled{false};
    m_model->onExchange = [&](const std::string& exchange, int index) {
        if (exchange == "flash-write" && index >= 5 && !signalled.exchange(true))
            press->Signal(SIGINT);
    };
    press = std::make_unique<CBackgroundProgram>(
        BuiltProgram("cli/korvel-update"),
        std::vector<std::string>{"--port", Port(), "--report", report});
    EXPECT_EQ(press->Wait(), 130);
    ASSERT_TRUE(signalled.load());
    SReportEnd end = LastEndOf(report);
    ASSERT_TRUE(end.event) << end.line;
    EXPECT_EQ(end.fields["KORVEL_RESULT"], "stopped");
    EXPECT_EQ(end.fields["KORVEL_BOX"], "") << end.line;
    EXPECT_EQ(end.fields["KORVEL_ROAD"], "bootloader");
}

}   // namespace
