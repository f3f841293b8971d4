/*
 * Exercises platform::CProcess and the shell helpers by starting copies of the RW_CHILD_HELPER
 * program with commands such as exit, sleep, pwd, env and args, then reading back what the child
 * wrote into files under one shared temporary machine folder. The tests check exit codes,
 * still-active reporting, timeouts and termination, the errno of a missing program, and finding a
 * process by name in a snapshot. They also check that a child's working folder, environment and
 * arguments arrive unchanged. On non-Windows builds, further tests cover ShellStartFile,
 * StartCommandLine and OpenWebAddress, including the execute bit and the BROWSER variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Utf8.h"
#include "tests/support/TempMachine.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;

namespace {

// One machine folder is shared by every test in this file. Tests reuse names such as "args.txt"
// and "work dir" inside it, and create_directories accepts a folder that already exists.
rwtest::CTempMachine g_machine;

// The stream is binary, so line ends come back byte for byte. A file that cannot be opened reads
// as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Copies the helper under another name into a folder of the test.
fs::path CopyHelper(const std::string& strName) {
    const fs::path dir = g_machine.Root() / "bin";
    fs::create_directories(dir);
    const fs::path target = dir / strName;
    // overwrite_existing lets several tests copy the helper to the same name. The copy behaves
    // like the helper under any name, so the child commands still work.
    fs::copy_file(RW_CHILD_HELPER, target, fs::copy_options::overwrite_existing);
    return target;
}

TEST(Process, StartWaitAndExitCode) {
    platform::CProcess p;
    // The vector begins with the child's own argv[0]; the helper's command and its operands follow
    // it.
    ASSERT_TRUE(p.Start(RW_CHILD_HELPER, {"child", "exit", "42"}, ""));
    EXPECT_TRUE(p.Wait(10000));
    uint32_t code = 0;
    ASSERT_TRUE(p.GetExitCode(code));
    EXPECT_EQ(code, 42u);
}

#ifdef _WIN32
extern "C" __declspec(dllimport) int __stdcall FreeConsole();
#endif

TEST(Process, AConsoleChildGetsNoConsoleWindow) {
    // A silent installer that is a console program must not open a console
    // window over the installer's own. The installer has no console of its own,
    // so neither has the test from here on (its output is a pipe or a file).
#ifdef _WIN32
    FreeConsole();
#endif
    platform::CProcess p;
    ASSERT_TRUE(p.Start(RW_CHILD_HELPER, {"child", "console"}, ""));
    EXPECT_TRUE(p.Wait(10000));
    // The code starts at 99, so a GetExitCode that succeeded without writing anything would fail
    // the check against 0.
    uint32_t code = 99;
    ASSERT_TRUE(p.GetExitCode(code));
    EXPECT_EQ(code, 0u);
}

TEST(Process, RunningChildReportsStillActiveAndTimesOut) {
    platform::CProcess p;
    ASSERT_TRUE(p.Start(RW_CHILD_HELPER, {"child", "sleep", "20000"}, ""));
    uint32_t code = 0;
    // While the child runs, GetExitCode still succeeds but reports platform::STILL_ACTIVE, so
    // success alone does not mean the child has ended.
    ASSERT_TRUE(p.GetExitCode(code));
    EXPECT_EQ(code, platform::STILL_ACTIVE);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.Wait(100));
    // The check uses 90 rather than 100 ms to allow for clock resolution.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
    // The code given to Terminate becomes the exit code read back as 7.
    EXPECT_TRUE(p.Terminate(7));
    EXPECT_TRUE(p.Wait(10000));
    ASSERT_TRUE(p.GetExitCode(code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(p.Terminate(0)) << "an ended child cannot be terminated again";
}

TEST(Process, MissingProgramFailsWithAReason) {
    platform::CProcess p;
    int err = 0;
    // The optional fifth parameter receives an errno value when Start fails, here ENOENT for a
    // program that does not exist.
    EXPECT_FALSE(p.Start((g_machine.Root() / "no-such-program").string(), {"x"}, "", {}, &err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(p.IsValid());
    // A failed Start leaves no process, so even Wait(0) returns false.
    EXPECT_FALSE(p.Wait(0));
}

TEST(Process, SnapshotFindsLongNamesWithBlanksWithoutRegardToCase) {
    // A name with a blank and an ".exe" suffix checks that the snapshot reports the full
    // executable name.
    const fs::path exe = CopyHelper("Corvanta Reelwright.exe");
    platform::CProcess p;
    ASSERT_TRUE(p.Start(exe.string(), {exe.string(), "sleep", "20000"}, ""));
    // Right after the fork the child may not have run exec yet and still shows
    // the test's own name, so look again until the name appears or 5 s pass.
    const bool bFound = rwtest::WaitUntil(
        [&] {
            for (const auto& e : platform::SnapshotProcesses()) {
                // Matching the pid as well as the name keeps any other process with the same name
                // from counting.
                if (e.nPid == p.GetId() &&
                    platform::EqualsNoCase(e.strExeFile, L"corvanta REELWRIGHT.EXE"))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(bFound) << "the snapshot names the process by its long executable name";
    // The child is ended by pid, and Wait then collects it so that no process outlives the test.
    EXPECT_TRUE(platform::TerminateProcessById(p.GetId()));
    EXPECT_TRUE(p.Wait(10000));
}

TEST(Process, StartGivesTheChildItsFolderEnvironmentAndArgumentsUnchanged) {
    const fs::path workDir = g_machine.Root() / "work dir";
    fs::create_directories(workDir);
    const fs::path pwd = g_machine.Root() / "pwd.txt";
    platform::CProcess p;
    // The child writes its working folder into pwd. Comparing as fs::path checks a folder name
    // that contains a blank.
    ASSERT_TRUE(p.Start(RW_CHILD_HELPER, {"child", "pwd", pwd.string()}, workDir.string()));
    ASSERT_TRUE(p.Wait(10000));
    EXPECT_EQ(fs::path(ReadAll(pwd)), workDir);

    const fs::path env = g_machine.Root() / "env.txt";
    platform::CProcess q;
    ASSERT_TRUE(q.Start(RW_CHILD_HELPER, {"child", "env", "RW_TEST_VALUE", env.string()}, "",
                        {{"RW_TEST_VALUE", "a b \"c\" d\\"}}));
    ASSERT_TRUE(q.Wait(10000));
    EXPECT_EQ(ReadAll(env), "a b \"c\" d\\");

    // Arguments with blanks, quotes and backslashes arrive as they were given.
    const fs::path args = g_machine.Root() / "args.txt";
    platform::CProcess r;
    ASSERT_TRUE(r.Start(RW_CHILD_HELPER,
                        {"child", "args", args.string(), "", "two words", "say \"hi\"",
                         "C:\\dir with blank\\", "/DIR=C:\\Program Files\\X"},
                        ""));
    ASSERT_TRUE(r.Wait(10000));
    EXPECT_EQ(ReadAll(args),
              "\ntwo words\nsay \"hi\"\nC:\\dir with blank\\\n/DIR=C:\\Program Files\\X\n");
}

// The shell's cases below rest on the Linux stand-in: the drive table, the
// execute bit of a downloaded file, the machine folder handed to children.
#ifndef _WIN32
// A host path as one quoted parameter.
std::wstring Quoted(const fs::path& p) { return L"\"" + platform::FromUtf8(p.string()) + L"\""; }

TEST(Process, ShellStartMakesTheFileExecutableAndSplitsItsParameters) {
    // A downloaded installer has no execute bit.
    const fs::path exe = CopyHelper("setup.exe");
    // Only read and write bits are left; afterwards the test checks that ShellStartFile added
    // owner_exec.
    fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path out = g_machine.Root() / "args.txt";
    platform::CProcess p;
    std::string reason;
    ASSERT_TRUE(platform::ShellStartFile(
        platform::ToWindowsPath(exe.string()),
        L"args " + Quoted(out) + L" /DIR=\"C:\\Program Files\\X Y\" /LANG=en", L"",
        platform::SW_HIDE, p, &reason))
        << reason;
    ASSERT_TRUE(p.Wait(10000));
    EXPECT_TRUE((fs::status(exe).permissions() & fs::perms::owner_exec) != fs::perms::none);
    // The helper consumes "args" and the output file. The quoted /DIR value arrives as one
    // argument with its quotes removed.
    EXPECT_EQ(ReadAll(out), "/DIR=C:\\Program Files\\X Y\n/LANG=en\n");
}

TEST(Process, ShellStartGivesTheChildTheMachineFolderAndItsWorkingFolder) {
    const fs::path exe = CopyHelper("envdump");
    const fs::path out = g_machine.Root() / "env.txt";
    platform::CProcess p;
    ASSERT_TRUE(platform::ShellStartFile(platform::ToWindowsPath(exe.string()),
                                         L"env RW_MACHINE_DIR " + Quoted(out), L"",
                                         platform::SW_HIDE, p));
    ASSERT_TRUE(p.Wait(10000));
    // The child must see the same RW_MACHINE_DIR as the test itself.
    EXPECT_EQ(ReadAll(out), std::getenv("RW_MACHINE_DIR"));

    const fs::path workDir = g_machine.Root() / "work dir";
    fs::create_directories(workDir);
    platform::CProcess q;
    ASSERT_TRUE(platform::ShellStartFile(
        platform::ToWindowsPath(exe.string()), L"pwd " + Quoted(g_machine.Root() / "pwd.txt"),
        platform::ToWindowsPath(workDir.string()), platform::SW_HIDE, q));
    ASSERT_TRUE(q.Wait(10000));
    EXPECT_EQ(fs::path(ReadAll(g_machine.Root() / "pwd.txt")), workDir);
}

TEST(Process, ShellStartRefusesUnmappedAndMissingFiles) {
    platform::CProcess p;
    std::string reason;
    // A UNC path with no host mapping is refused; the next call refuses a file that does not
    // exist.
    EXPECT_FALSE(platform::ShellStartFile(L"\\\\server\\share\\setup.exe", L"", L"",
                                          platform::SW_HIDE, p, &reason));
    EXPECT_FALSE(platform::ShellStartFile(L"C:\\missing\\setup.exe", L"", L"", platform::SW_HIDE, p,
                                          &reason));
    // Only the second call's reason is checked; p must still hold no process.
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(p.IsValid());
}

TEST(Process, StartCommandLineSplitsTheProgramFromItsArguments) {
    // The blank in the program name forces the command line to quote it, and StartCommandLine must
    // split at the closing quote.
    const fs::path exe = CopyHelper("net setup.exe");
    const fs::path out = g_machine.Root() / "cmd.txt";
    platform::CProcess p;
    const std::wstring line = L"\"" + platform::ToWindowsPath(exe.string()) + L"\" args " +
                              Quoted(out) + L" /q /pipe TheSectionName";
    ASSERT_TRUE(platform::StartCommandLine(line, L"", p));
    ASSERT_TRUE(p.Wait(10000));
    EXPECT_EQ(ReadAll(out), "/q\n/pipe\nTheSectionName\n");
}

TEST(Process, OpenWebAddressRefusesWhatIsNotAWebPage) {
    // A file address, a local program path and a scheme without a host are all refused.
    EXPECT_FALSE(platform::OpenWebAddress(L"file:///etc/passwd"));
    EXPECT_FALSE(platform::OpenWebAddress(L"C:\\Windows\\calc.exe"));
    EXPECT_FALSE(platform::OpenWebAddress(L"https://"));
    // A web address goes to $BROWSER with the address as one argument.
    const fs::path out = g_machine.Root() / "browser.txt";
    const fs::path exe = CopyHelper("browser");
    // BROWSER holds a command with its own arguments, and the web address is added as one more
    // argument.
    setenv("BROWSER", (exe.string() + " args " + out.string()).c_str(), 1);
    // The blanks, "&" and "$(id)" in the address must reach the child literally, not be
    // interpreted by a shell.
    ASSERT_TRUE(platform::OpenWebAddress(L"https://example.invalid/a b?x=1&y=$(id)"));
    // OpenWebAddress can return before the browser has written anything, so the file is polled for
    // up to 10 s.
    EXPECT_TRUE(rwtest::WaitUntil([&] { return fs::exists(out) && !ReadAll(out).empty(); },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(ReadAll(out), "https://example.invalid/a b?x=1&y=$(id)\n");
    // The variable is removed so that nothing started later in this process inherits it.
    unsetenv("BROWSER");
}

#endif

}  // namespace
