/*
 * Tests the translation between Windows-form paths and host paths. Z: maps to the host root, other
 * drive letters map to drive_<letter> folders under the test's machine folder, and ToWindowsPath
 * reverses the mapping. CMachineFixture gives each test its own machine folder through
 * RW_MACHINE_DIR, so drive folders start out absent. The MachineDir test runs without the fixture
 * and sets its variables by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/KnownFolders.h"
#include "platform/Machine.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "tests/platform/MachineFixture.h"

using platform::ToHostPath;
using platform::ToWindowsPath;

class PathTest : public CMachineFixture {};

TEST_F(PathTest, DriveTableMapsWindowsPaths) {
    const std::string m = m_strMachine;
    // Drive letters work in either case, with "\" or "/", and a bare "C:" or "C:foo" counts as
    // rooted at the drive. ".." stops at the drive root, so "C:\..\..\etc\passwd" stays inside
    // drive_c while "Z:\..\tmp" gives "/tmp". Doubled separators and "." disappear, and a trailing
    // separator is kept.
    const struct {
        const wchar_t* szWindows;
        std::string strHost;
    } cases[] = {
        {L"Z:\\home\\ann\\Downloads", "/home/ann/Downloads"},
        {L"z:/home/ann", "/home/ann"},
        {L"Z:\\", "/"},
        {L"Z:", "/"},
        {L"C:\\", m + "/drive_c"},
        {L"C:", m + "/drive_c"},
        {L"c:\\Program Files\\Corvanta Reelwright",
         m + "/drive_c/Program Files/Corvanta Reelwright"},
        {L"C:/Temp/a/b", m + "/drive_c/Temp/a/b"},
        {L"C:\\Temp\\", m + "/drive_c/Temp/"},
        {L"C:\\a\\\\b\\.\\c", m + "/drive_c/a/b/c"},
        {L"C:\\a\\..\\b", m + "/drive_c/b"},
        {L"C:\\..\\..\\etc\\passwd", m + "/drive_c/etc/passwd"},
        {L"Z:\\..\\tmp", "/tmp"},
        {L"D:\\data", m + "/drive_d/data"},
        {L"\\\\?\\C:\\long", m + "/drive_c/long"},
        {L"C:foo", m + "/drive_c/foo"},
        {L"C:\\\u65e5\u672c", m + "/drive_c/\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    // The ASSERT stops at the first case that does not map and prints it in UTF-8.
    for (const auto& c : cases) {
        const auto host = ToHostPath(c.szWindows);
        ASSERT_TRUE(host.has_value()) << platform::ToUtf8(c.szWindows);
        EXPECT_EQ(*host, c.strHost) << platform::ToUtf8(c.szWindows);
    }
}

TEST_F(PathTest, PathsThatDoNotMapGiveNothing) {
    // Each of these is rejected: empty, UNC and device paths; relative and drive-less rooted
    // paths; bad drive letters; an embedded null (built with length 6 so the null is kept); and
    // lone surrogates that cannot become UTF-8.
    const std::wstring cases[] = {
        L"",
        L"\\\\server\\share\\file",
        L"\\\\.\\pipe\\x",
        L"relative\\file",
        L"\\rooted",
        L"1:\\x",
        L":\\x",
        std::wstring(L"C:\\a\0b", 6),
        std::wstring(1, static_cast<wchar_t>(0xD800)),
        std::wstring(L"C:\\") + static_cast<wchar_t>(0xDC00),
    };
    for (const auto& strCase : cases)
        EXPECT_FALSE(ToHostPath(strCase).has_value()) << strCase.size();
}

TEST_F(PathTest, DriveCIsThereOnFirstUse) {
    // The fixture sets RW_MACHINE_DIR but does not create the folder.
    ASSERT_FALSE(std::filesystem::exists(m_strMachine));
    // Mapping a C: path creates the machine folder with drive_c, but not drive_d.
    ASSERT_TRUE(ToHostPath(L"C:\\x").has_value());
    EXPECT_TRUE(std::filesystem::is_directory(m_strMachine + "/drive_c"));
    EXPECT_FALSE(std::filesystem::exists(m_strMachine + "/drive_d"));
}

TEST_F(PathTest, HostPathsGetTheirWindowsForm) {
    EXPECT_EQ(ToWindowsPath("/home/ann/Downloads"), L"Z:\\home\\ann\\Downloads");
    EXPECT_EQ(ToWindowsPath("/"), L"Z:\\");
    EXPECT_EQ(ToWindowsPath("/tmp/"), L"Z:\\tmp\\");
    EXPECT_EQ(ToWindowsPath(m_strMachine + "/drive_c/Program Files/x.exe"),
              L"C:\\Program Files\\x.exe");
    EXPECT_EQ(ToWindowsPath(m_strMachine + "/drive_c"), L"C:\\");
    // "drive_cx" is not drive C, so it comes back through Z: like any other host path.
    EXPECT_EQ(ToWindowsPath(m_strMachine + "/drive_cx/y"),
              ToWindowsPath(m_strMachine) + L"\\drive_cx\\y");
    EXPECT_EQ(ToWindowsPath("/a/./b/../c"), L"Z:\\a\\c");
    // Invalid UTF-8 and empty input both give an empty result.
    EXPECT_EQ(ToWindowsPath("/bad\xFF"), L"");
    EXPECT_EQ(ToWindowsPath(""), L"");
    // Round trip through both directions.
    EXPECT_EQ(*ToHostPath(ToWindowsPath(m_strMachine + "/drive_d/q")), m_strMachine + "/drive_d/q");
}

TEST_F(PathTest, KnownFolders) {
    setenv("HOME", "/home/ann", 1);
    // GetProfileFolder follows HOME and returns it in Z: form.
    EXPECT_EQ(platform::GetProfileFolder(), L"Z:\\home\\ann");
    setenv("TMPDIR", m_strRoot.c_str(), 1);
    // An existing TMPDIR gives its Windows form with a trailing backslash. A missing one falls
    // back to "Z:\tmp\".
    EXPECT_EQ(platform::GetTempFolder(), ToWindowsPath(m_strRoot) + L"\\");
    setenv("TMPDIR", "/does/not/exist", 1);
    EXPECT_EQ(platform::GetTempFolder(), L"Z:\\tmp\\");
    EXPECT_EQ(platform::GetProgramFilesFolder(), L"C:\\Program Files");
    const std::wstring strExe = platform::GetExecutablePath();
    EXPECT_TRUE(strExe.starts_with(L"Z:\\")) << platform::ToUtf8(strExe);
    // The executable path ends with this test binary's name.
    EXPECT_TRUE(strExe.ends_with(L"\\platform_unit_tests"));
}

// This test uses plain TEST without the fixture, so it sets and unsets the variables itself.
TEST(MachineDir, DefaultsToXdgDataFolder) {
    unsetenv("RW_MACHINE_DIR");
    setenv("XDG_DATA_HOME", "/xdg/data/", 1);
    // XDG_DATA_HOME takes precedence over HOME, and its trailing slash is dropped.
    EXPECT_EQ(platform::GetMachineDir(), "/xdg/data/corvanta-reelwright/machine");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/ann", 1);
    // Without XDG_DATA_HOME, HOME plus "/.local/share" is used.
    EXPECT_EQ(platform::GetMachineDir(), "/home/ann/.local/share/corvanta-reelwright/machine");
    setenv("RW_MACHINE_DIR", "/m/x/", 1);
    // RW_MACHINE_DIR takes precedence over both, and its trailing slash is removed.
    EXPECT_EQ(platform::GetMachineDir(), "/m/x");
    unsetenv("RW_MACHINE_DIR");
}
