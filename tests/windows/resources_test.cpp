// The native window's program under Wine: its strings and icons, and the manifest and version
// record that firmware_updater.exe carries.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "resources/string_table.h"

namespace {

// Compares what the Windows resource calls return with what the updater is expected to carry. The
// first test looks in the running test program itself, and the second mostly reads the separate
// executable named by an environment variable, first its version record and then its embedded
// manifest.
TEST(Win32ResourcesTest, StringsAndIconsAreTheProgramsOwn)
{
    for (const int id : {kStringAboutEntry, kStringSettingsFile}) {
        char text[128] = {};
        LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
        // The buffer starts zeroed, so a string that fails to load compares as empty text.
        EXPECT_STREQ(text, LoadResourceString(id)) << id;
    }
    for (const int id : {kIconMain, kIconStatus}) {
        const HANDLE icon =
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0);
        EXPECT_NE(icon, nullptr) << id;
    }
}

// This program carries the manifest of firmware_updater.exe, so it runs with the same common
// controls; the program itself also carries its version record.
TEST(Win32ResourcesTest, ManifestAndVersionRecordDescribeTheProgram)
{
    // The process's activation context sends comctl32.dll to the version 6 assembly.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    // The call checks this size field, so it must be set first.
    redirection.cbSize = sizeof redirection;
    EXPECT_TRUE(FindActCtxSectionStringA(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         "comctl32.dll", &redirection));

    const char* program = std::getenv("KORVEL_WINDOW_EXE");
    ASSERT_NE(program, nullptr) << "run through run-wine-tests";
    // The size is 0 when the file is missing or has no version record, which leaves the vector
    // empty and ends the test below.
    std::vector<char> record(GetFileVersionInfoSizeA(program, nullptr));
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(GetFileVersionInfoA(program, 0, static_cast<DWORD>(record.size()), record.data()));
    VS_FIXEDFILEINFO* numbers = nullptr;
    UINT size = 0;
    // The pointer returned here points into record, which must therefore outlive every use of
    // numbers.
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&numbers), &size));
    // MAKELONG takes the low word first, so (30, 1) is 0x0001001E: major 1 in the high word, minor
    // 30 in the low, that is 1.30.
    EXPECT_EQ(numbers->dwFileVersionMS, static_cast<DWORD>(MAKELONG(30, 1)));
    EXPECT_EQ(numbers->dwProductVersionMS, static_cast<DWORD>(MAKELONG(30, 1)));
    // Looks a name up in the string block for language 0409, code page 04E4 (1252); a name not
    // found there gives an empty string.
    const auto text = [&](const char* name) {
        char* value = nullptr;
        UINT length = 0;
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
        return VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value),
                              &length)
                   ? std::string(value)
                   : std::string();
    };
    EXPECT_EQ(text("FileVersion"), "1.30");
    EXPECT_EQ(text("ProductVersion"), "1.30");
    EXPECT_NE(text("ProductName").find("KORVEL"), std::string::npos);
    EXPECT_FALSE(text("FileDescription").empty());

    // Mapped as data only, so the program's resources can be read without running any of its code.
    const HMODULE image = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    const HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    // Resource data has no terminating null, so the length comes from SizeofResource; the copy
    // stays valid after FreeLibrary.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                               SizeofResource(image, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(image);
}

}   // namespace
