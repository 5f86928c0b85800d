// The settings file through a window's run: what start-up reads and says, and what OK then
// writes and says, for every kind of file a window can find.
#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "services/window_settings.h"
#include "tests/support/scratch_folder.h"
#include "update/front_end.h"

namespace {

constexpr char kDirectory[] = "<directory>";   // the settings file's name is a folder
constexpr char kFifo[] = "<fifo>";             // ... or a named pipe, no regular file
const std::string kOversized(kLargestSettingsFile + 1, 'x');

struct SRunCase {
    const char* name;
    std::optional<std::string> file;   // what is there at start-up; nullopt: nothing
    bool defaultBox;                   // start-up shows "Settings file not found, or corrupted"
    std::string startPort;
    const char* chosenPort;              // chosen in COM Settings before OK; nullptr: none
    bool written;                        // OK wrote the file
    std::optional<unsigned> saveStyle;   // the box OK shows; nullopt: none
    std::string fileAfter;               // what is there once OK is done
};

void PrintTo(const SRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowSettingsRun : public testing::TestWithParam<SRunCase> {
protected:
    void Place(const std::optional<std::string>& file) const
    {
        if (file == kDirectory)
            ASSERT_EQ(::mkdir(kSettingsFileName, 0700), 0);
        else if (file == kFifo)
            ASSERT_EQ(::mkfifo(kSettingsFileName, 0600), 0);
        else if (file)
            m_folder.Write(kSettingsFileName, *file);
    }
    std::string Found() const
    {
        struct stat status {};
        if (::stat(kSettingsFileName, &status) == 0 && S_ISDIR(status.st_mode))
            return kDirectory;
        if (::stat(kSettingsFileName, &status) == 0 && S_ISFIFO(status.st_mode))
            return kFifo;
        return m_folder.Read(kSettingsFileName);
    }

    CWorkingFolder m_folder;
};

TEST_P(WindowSettingsRun, StartUpAndOkSayAndKeepWhatTheFileAllows)
{
    const SRunCase& c = GetParam();
    Place(c.file);

    const SSettingsLoad load = LoadWindowSettings(kSettingsFileName);
    EXPECT_EQ(load.box.has_value(), c.defaultBox);
    if (load.box) {
        EXPECT_EQ(load.box->text, "Defaulting to COM1 19200 8N1...");
        EXPECT_EQ(load.box->title, "Settings file not found, or corrupted");
        EXPECT_EQ(load.box->style, unsigned(kBoxOk));   // one OK button, no icon
    }
    EXPECT_EQ(load.portName, c.startPort);

    const std::string port = c.chosenPort ? c.chosenPort : load.portName;
    const std::string path = m_folder.File(kSettingsFileName);
    const SSettingsSave save =
        SaveWindowSettings(load.read, c.chosenPort != nullptr, kSettingsFileName, path, port);
    EXPECT_EQ(save.written, c.written);
    ASSERT_EQ(save.box.has_value(), c.saveStyle.has_value());
    if (save.box) {
        EXPECT_EQ(save.box->style, *c.saveStyle);
        EXPECT_EQ(save.box->title, "");   // the program's name
        // Either box names the file in full and the port that was not kept there.
        EXPECT_NE(save.box->text.find(path), std::string::npos) << save.box->text;
        EXPECT_NE(save.box->text.find(port), std::string::npos) << save.box->text;
    }
    EXPECT_EQ(Found(), c.fileAfter);
}

const unsigned kKeptBox = kBoxOk | kBoxIconAsterisk;
const unsigned kNotKeptBox = kBoxOk | kBoxIconExclamation;

INSTANTIATE_TEST_SUITE_P(
    Files, WindowSettingsRun,
    testing::Values(
        SRunCase{"NoFile", std::nullopt, true, "COM1", nullptr, true, std::nullopt,
                 "COM_PORT=COM1"},
        SRunCase{"NoFileThenChosen", std::nullopt, true, "COM1", "COM4", true, std::nullopt,
                 "COM_PORT=COM4"},
        SRunCase{"Port", "COM_PORT=COM3\r\n", false, "COM3", nullptr, true, std::nullopt,
                 "COM_PORT=COM3"},
        SRunCase{"PortThenChosen", "COM_PORT=COM3", false, "COM3", "COM6", true, std::nullopt,
                 "COM_PORT=COM6"},
        SRunCase{"KeyAlone", "COM_PORT=", false, "", nullptr, true, std::nullopt, "COM_PORT="},
        // Read to its end, only without the key: nothing in it is lost by a save.
        SRunCase{"NoKey", "BAUD=19200\n", true, "COM1", nullptr, true, std::nullopt,
                 "COM_PORT=COM1"},
        // Not read at all: COM1 was only for this run, and OK keeps what the file holds.
        SRunCase{"TooLarge", kOversized, true, "COM1", nullptr, false, kKeptBox, kOversized},
        SRunCase{"TooLargeThenChosen", kOversized, true, "COM1", "COM2", true, std::nullopt,
                 "COM_PORT=COM2"},
        SRunCase{"NamedPipe", std::string(kFifo), true, "COM1", nullptr, false, kKeptBox, kFifo},
        SRunCase{"NamedPipeThenChosen", std::string(kFifo), true, "COM1", "COM5", true,
                 std::nullopt, "COM_PORT=COM5"},
        // A folder is not left alone on purpose: nothing can replace it, and the save says why.
        SRunCase{"Directory", std::string(kDirectory), true, "COM1", nullptr, false, kNotKeptBox,
                 kDirectory},
        SRunCase{"DirectoryThenChosen", std::string(kDirectory), true, "COM1", "COM5", false,
                 kNotKeptBox, kDirectory}),
    [](const testing::TestParamInfo<SRunCase>& info) { return std::string(info.param.name); });

}   // namespace
