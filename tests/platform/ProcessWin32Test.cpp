// Windows: what Start, the shell and the trust check are given travels as UTF-16; text
// that is not UTF-8, or that holds a zero character, is refused rather than
// passed on changed (a cut argument or a dropped working folder would change
// what the command does).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/TrustCheck.h"

namespace {

// This command interpreter serves both as the program to start and as its argv[0].
const std::string kCmd = "C:\\windows\\system32\\cmd.exe";

}  // namespace

// Each case spoils one part of a start that would otherwise run, and nError receives the errno
// value.
TEST(ProcessWin32, TextThatIsNotUtf8IsRefusedNotChanged) {
    const std::string strBad = "x\xFFy";
    const std::string strZero("a\0b", 3);
    const struct {
        const char* szWhat;
        std::vector<std::string> vecArgs;
        std::string strDir;
        std::vector<std::pair<std::string, std::string>> vecEnv;
        int nError;
    } cases[] = {
        {"argument", {kCmd, "/c", "exit", strBad}, "", {}, EINVAL},
        {"argument with a zero", {kCmd, "/c", "exit", strZero}, "", {}, EINVAL},
        {"program name", {strBad, "/c", "exit 7"}, "", {}, EINVAL},
        {"working folder", {kCmd, "/c", "exit 7"}, "C:\\" + strBad, {}, ENOENT},
        {"variable value", {kCmd, "/c", "exit 7"}, "", {{"RW_X", strBad}}, EINVAL},
        {"variable name", {kCmd, "/c", "exit 7"}, "", {{strBad, "1"}}, EINVAL},
    };
    for (const auto& c : cases) {
        platform::CProcess process;
        int nError = 0;
        // The program argument is always kCmd, so the "program name" case puts the bad text only
        // into argv[0].
        EXPECT_FALSE(process.Start(kCmd, c.vecArgs, c.strDir, c.vecEnv, &nError)) << c.szWhat;
        EXPECT_EQ(nError, c.nError) << c.szWhat;
    }
    int nError = 0;
    platform::CProcess process;
    // A program path that is not UTF-8 reports ENOENT, not EINVAL.
    EXPECT_FALSE(process.Start(kCmd + strBad, {"x"}, "", {}, &nError));
    EXPECT_EQ(nError, ENOENT);

    // The same start with sound text runs.
    ASSERT_TRUE(process.Start(kCmd, {kCmd, "/c", "exit 7"}, "C:\\", {{"RW_X", "\xC3\xBC"}}));
    ASSERT_TRUE(process.Wait(30000));
    uint32_t nCode = 0;
    EXPECT_TRUE(process.GetExitCode(nCode));
    EXPECT_EQ(nCode, 7u);
}

TEST(ProcessWin32, TrustCheckRefusesNamesThatAreNotUtf8) {
    std::string strReason;
    EXPECT_FALSE(platform::VerifyFileTrust("C:\\x\xFF.exe", "", &strReason));
    EXPECT_FALSE(strReason.empty());
    // The length 10 keeps "\0b.exe" in the string, so the zero really reaches VerifyFileTrust.
    EXPECT_FALSE(platform::VerifyFileTrust(std::string("C:\\a\0b.exe", 10), "", &strReason));
}

TEST(ProcessWin32, ShellRefusesArgumentsAndFoldersThatAreNotUnicode) {
    const std::wstring strCmd = L"C:\\windows\\system32\\cmd.exe";
    // A single 0xD800 is an unpaired surrogate, which cannot be converted to UTF-8.
    const std::wstring strLone(1, static_cast<wchar_t>(0xD800));
    std::string strReason;
    platform::CProcess process;
    EXPECT_FALSE(platform::ShellStartFile(strCmd, L"/c exit " + strLone, L"", platform::SW_HIDE,
                                          process, &strReason));
    EXPECT_FALSE(strReason.empty());
    // Here the command line is sound and only the working folder holds the bad character.
    EXPECT_FALSE(platform::StartCommandLine(L"\"" + strCmd + L"\" /c exit 7", L"C:\\" + strLone,
                                            process, &strReason));
    EXPECT_FALSE(process.IsValid());
    // The reason pointer is optional and is left out here.
    ASSERT_TRUE(platform::StartCommandLine(L"\"" + strCmd + L"\" /c exit 7", L"", process));
    ASSERT_TRUE(process.Wait(30000));
    uint32_t nCode = 0;
    EXPECT_TRUE(process.GetExitCode(nCode));
    EXPECT_EQ(nCode, 7u);
}
