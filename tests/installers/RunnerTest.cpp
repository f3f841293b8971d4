// The runner factory, the product installer run with the demo installer as
// a real process, and the progress-file poll.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "installers/ConfigOLInteract.h"
#include "installers/OLInteractFactory.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "tests/installers/InstallerFixture.h"
#include "tests/installers/OwnerOnlyCheck.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The file beside an installer that tells the demo installer how to behave.
fs::path Behaviour(const rwtest::CInstallerWorld& world, const std::wstring& strInstaller) {
    // Host gives the installer's host path; += appends to the filename rather than adding a path
    // element, so setup.exe becomes setup.exe.behaviour beside it.
    fs::path path = world.Host(strInstaller);
    path += ".behaviour";
    return path;
}

// Collects what a runner reports.
struct CReports {
    // One report: the name and value handed to the callback, plus the steady-clock time it
    // arrived, used later to check the spacing of polls.
    struct Item {
        std::wstring name;
        double value;
        Clock::time_point when;
    };
    // The callback captures this, so the CReports must outlive any runner given it; it locks
    // because reports come from the runner's poll thread while the test may call Take.
    RunnerProgressFn Fn() {
        return [this](const std::wstring& n, const double& v) {
            std::lock_guard<std::mutex> lock(mtx);
            items.push_back({n, v, Clock::now()});
        };
    }
    // Returns a copy made under the lock, so reports arriving later do not change what the caller
    // holds.
    std::vector<Item> Take() {
        std::lock_guard<std::mutex> lock(mtx);
        return items;
    }
    std::mutex mtx;
    std::vector<Item> items;
};

// A spec is a class name, optionally followed by a comma and a display name; the cases require the
// exact, case-sensitive class name first, take everything after the first comma (commas included)
// as the report name, and fall back to the installer path when no name follows.
TEST(RunnerFactory, SpecificationsMakeTheirRunners) {
    rwtest::CInstallerWorld world;
    struct Case {
        const wchar_t* spec;
        bool bMade;
        const wchar_t* reportName;  // null: the installer path
    } const cases[] = {
        {L"CConfigOLInteract", true, nullptr},
        {L"CConfigOLInteract,Product", true, L"Product"},
        {L"CConfigOLInteract,a,b", true, L"a,b"},
        {L"CCInnosetupOLInteract,.NET Framework 4.6.2", true, L".NET Framework 4.6.2"},
        {L",CConfigOLInteract", false, nullptr},
        {L"cconfigolinteract,Product", false, nullptr},
        {L"Unknown,Product", false, nullptr},
        {L"", false, nullptr},
    };
    COLInteractFactory* pFactory = CSingleton<COLInteractFactory>::GetInstance();
    const std::wstring installer = L"C:\\Users\\ann\\Downloads\\setup.exe";
    for (const Case& c : cases) {
        std::unique_ptr<IOLInteract> runner(
            pFactory->Create(c.spec, world.ProgressFile(), installer, {}));
        EXPECT_EQ(runner != nullptr, c.bMade) << std::string(c.spec, c.spec + wcslen(c.spec));
        if (runner) {
            EXPECT_EQ(runner->GetReportName(),
                      c.reportName ? std::wstring(c.reportName) : installer);
        }
    }
}

// Worked command lines: the language is lowercased (EN gives en, zh_CN gives zh_cn), the third
// argument gives agreeImprove=1 or 0, /installnet is added only when the last argument is false,
// and the log file sits inside the install folder.
TEST(ProductRunner, ParametersFollowTheContext) {
    const std::wstring tmp = L"Z:\\tmp\\";
    const std::wstring dir = L"C:\\Program Files\\Corvanta Reelwright";
    EXPECT_EQ(CConfigOLInteract::BuildParameters(tmp, dir, true, L"EN", true),
              L"/progress=\"Z:\\tmp\\progress.txt\" /VERYSILENT /LOG=\"C:\\Program Files\\Corvanta "
              L"Reelwright\\Innosetuplog.txt\" /NORESTART /DIR=\"C:\\Program Files\\Corvanta "
              L"Reelwright\" /LANG=en "
              L"agreeImprove=1");
    EXPECT_EQ(CConfigOLInteract::BuildParameters(tmp, dir, false, L"zh_CN", false),
              L"/progress=\"Z:\\tmp\\progress.txt\" /VERYSILENT /LOG=\"C:\\Program Files\\Corvanta "
              L"Reelwright\\Innosetuplog.txt\" /NORESTART /DIR=\"C:\\Program Files\\Corvanta "
              L"Reelwright\" /LANG=zh_cn "
              L"agreeImprove=0 /installnet");
}

// Whatever the folders hold, each path stays one argument of the installer.
TEST(ProductRunner, AwkwardFoldersStayOneArgumentEach) {
    // The folders hold a trailing backslash, doubled backslashes, an embedded quote with a
    // would-be switch, a backslash before a quote and a tab; splitting the built string with
    // SplitParameters must give each path back unchanged as one argument.
    for (const std::wstring& dir :
         {std::wstring(L"C:\\Program Files\\Corvanta Reelwright"), std::wstring(L"D:\\"),
          std::wstring(L"D:\\Apps\\\\"), std::wstring(L"D:\\a\" /evil \"b"),
          std::wstring(L"D:\\x\\\" y"), std::wstring(L"D:\\tab\tand space")}) {
        // The temporary folder itself contains a blank, so the progress path is tested the same
        // way.
        const std::wstring tmp = L"Z:\\tmp\\rw-progress-a b\\";
        const std::vector<std::wstring> expected = {L"/progress=" + tmp + L"progress.txt",
                                                    L"/VERYSILENT",
                                                    L"/LOG=" + dir + L"\\Innosetuplog.txt",
                                                    L"/NORESTART",
                                                    L"/DIR=" + dir,
                                                    L"/LANG=en",
                                                    L"agreeImprove=1"};
        EXPECT_EQ(platform::SplitParameters(
                      CConfigOLInteract::BuildParameters(tmp, dir, true, L"en", true)),
                  expected)
            << platform::ToUtf8(dir);
    }
}

// A language code from the language list is one argument too, blanks and all.
TEST(ProductRunner, LanguageCodeStaysOneArgument) {
    for (const std::wstring& lang : {std::wstring(L"en"), std::wstring(L" de "),
                                     std::wstring(L"ja /dir=e:\\evil"), std::wstring(L"x\"y")}) {
        const std::vector<std::wstring> args = platform::SplitParameters(
            CConfigOLInteract::BuildParameters(L"Z:\\tmp\\", L"C:\\App", false, lang, true));
        // Seven arguments, since the last argument true means no /installnet; a language that
        // split apart would show up as an eighth.
        ASSERT_EQ(args.size(), 7u) << platform::ToUtf8(lang);
        EXPECT_EQ(args[5], L"/LANG=" + lang);
    }
}

// Each case writes the progress file, polls once, and checks both the value returned and whether
// exactly one report went out. A leading decimal number is read and clamped to 0..100; without a
// finite leading number the poll returns 0 and reports nothing. Worked cases: "42\r\nStep 7 of 9"
// gives 42, "0x1p7" gives 0 because reading stops at the x, "1e300" is clamped to 100, but "1e999"
// overflows and counts as no number.
TEST(ProductRunner, PollReadsTheLeadingNumberOfTheProgressFile) {
    rwtest::CInstallerWorld world;
    struct Case {
        std::string text;  // null: no file
        // False: the file is removed and not written again, and the poll must then stay silent.
        bool bFile;
        double value;
        bool bReported;
    } const cases[] = {
        {"57", true, 57.0, true},
        {"57.9", true, 57.9, true},
        {"100", true, 100.0, true},
        {"42\r\nStep 7 of 9", true, 42.0, true},
        {"   33.5xyz", true, 33.5, true},
        {" +42.5", true, 42.5, true},
        {".5", true, 0.5, true},
        {"1e2", true, 100.0, true},
        {"7e", true, 7.0, true},
        // Outside 0..100: the nearest end.
        {"-2", true, 0.0, true},
        {"150", true, 100.0, true},
        {"1e300", true, 100.0, true},
        // Decimal digits first, so a decimal number: the zero before "x".
        {"0x1p7", true, 0.0, true},
        // No finite decimal number: no news.
        {std::string("\0"
                     "12",
                     3),
         true, 0.0, false},
        {"garbage", true, 0.0, false},
        {"nan", true, 0.0, false},
        {"-nan", true, 0.0, false},
        {"inf", true, 0.0, false},
        {"-infinity", true, 0.0, false},
        {"1e999", true, 0.0, false},
        {"-1e999", true, 0.0, false},
        {".", true, 0.0, false},
        {"+", true, 0.0, false},
        {"", true, 0.0, false},
        {"", false, 0.0, false},
    };
    const fs::path progress = world.Host(world.ProgressFile());
    for (const Case& c : cases) {
        // Removing first keeps one case's file from carrying over into the next, which the no-file
        // case depends on.
        fs::remove(progress);
        if (c.bFile) rwtest::WriteFile(progress, c.text);
        CReports reports;
        // A fresh runner and collector per case, so the single report of one poll is counted from
        // zero.
        CConfigOLInteract runner(L"C:\\setup.exe", world.ProgressFile(), L"Product", reports.Fn());
        EXPECT_DOUBLE_EQ(runner.PollProgress(), c.value) << c.text;
        const auto items = reports.Take();
        ASSERT_EQ(items.size(), c.bReported ? 1u : 0u) << c.text;
        if (c.bReported) {
            EXPECT_EQ(items[0].name, L"Product");
            EXPECT_DOUBLE_EQ(items[0].value, c.value);
        }
        // The poll only reads: whatever was written, including an embedded zero byte, must still
        // be there byte for byte.
        EXPECT_EQ(rwtest::ReadFile(progress), c.bFile ? c.text : "")
            << "the installer's own file is left alone";
    }
}

// The parser itself does not clamp: "-3e1x" yields -30, which the poll would turn into 0, and an
// empty string yields no value at all.
TEST(ProductRunner, ParsesNumbersInTheCLocaleWhateverTheGlobalOne) {
    EXPECT_DOUBLE_EQ(CConfigOLInteract::ParseLeadingNumber("57.9").value_or(-1), 57.9);
    EXPECT_DOUBLE_EQ(CConfigOLInteract::ParseLeadingNumber("-3e1x").value_or(-1), -30.0);
    EXPECT_FALSE(CConfigOLInteract::ParseLeadingNumber(""));
    // Beyond the poll's cases: a number too small to hold is zero, and a
    // second sign or a point alone is no number.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"1e-999", 0.0}, {"7.", 7.0}, {"+-1", std::nullopt}, {"-.", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(CConfigOLInteract::ParseLeadingNumber(c.text), c.value) << c.text;
}

class ProductRun : public ::testing::TestWithParam<bool> {};

TEST_P(ProductRun, InstallsWithTheExactCommandLineAndFollowsProgressTo100) {
    const bool bNetFrameOff = GetParam();
    // True writes install_netframe=1 and the log must then lack /installnet; false writes
    // install_netframe=0 and /installnet must be there.
    rwtest::CInstallerWorld world(bNetFrameOff ? "install_netframe=1\n" : "install_netframe=0\n");
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    // Uppercase JA and a declined agreement are set so the log can show they reached the command
    // line as ja and agreeImprove=0.
    pContext->SetLanguage(L"JA");
    pContext->SetAgreeImprove(false);
    const std::wstring installDir = pContext->GetInstallDir();
    // The install folder must not exist yet, so the executable found there later can only have
    // come from this run.
    ASSERT_FALSE(fs::exists(world.Host(installDir)));

    const std::wstring installer =
        world.PlaceInstaller(RW_DEMO_SETUP, "CorvantaReelwrightSetup.exe", "signer");
    CReports reports;
    std::unique_ptr<IOLInteract> runner(CSingleton<COLInteractFactory>::GetInstance()->Create(
        L"CConfigOLInteract,Corvanta Reelwright", world.ProgressFile(), installer, reports.Fn()));
    ASSERT_TRUE(runner);
    // Wait comes before any check, so the log, the removal of the progress folder and the list of
    // reports are all final when read.
    EXPECT_TRUE(runner->Run());
    runner->Wait();

    const fs::path dir = world.Host(installDir);
    // The folder comes from the context, not from the installer, so finding the executable there
    // shows the /DIR argument was followed.
    EXPECT_TRUE(fs::is_regular_file(dir / "Corvanta Reelwright.exe"));
    const std::string log = rwtest::ReadFile(dir / "Innosetuplog.txt");
    // The progress file lies in a folder of the run's own inside the
    // temporary folder, gone once the runner has been waited for.
    const std::wstring progress = static_cast<CConfigOLInteract*>(runner.get())->GetProgressFile();
    const std::wstring progressFolder = progress.substr(0, progress.rfind(L'\\') + 1);
    // rfind from position 0 is a starts-with test: the run's folder lies inside the temporary
    // folder but is not that folder itself.
    EXPECT_EQ(progressFolder.rfind(pContext->GetTempDir(), 0), 0u);
    EXPECT_NE(progressFolder, pContext->GetTempDir());
    EXPECT_FALSE(fs::exists(world.Host(progressFolder)));
    // The demo installer logs each argument on an Argument line, so the expected block is rebuilt
    // from the same split and must appear in the log as one unbroken run.
    std::string expected;
    for (const std::wstring& a : platform::SplitParameters(CConfigOLInteract::BuildParameters(
             progressFolder, installDir, false, L"ja", bNetFrameOff))) {
        expected += "Argument: " + platform::ToUtf8(a) + "\n";
    }
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_NE(log.find("Argument: /LANG=ja\n"), std::string::npos);
    EXPECT_EQ(log.find("/installnet") != std::string::npos, !bNetFrameOff);

    const auto items = reports.Take();
    ASSERT_FALSE(items.empty());
    // The last report is exactly 100 and values never fall; a gap of at least 90 ms between
    // reports leaves timer slack around a 100 ms poll.
    EXPECT_EQ(items.back().value, 100.0) << "the poll stops at 100";
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, L"Corvanta Reelwright");
        if (i > 0) {
            EXPECT_GE(items[i].when - items[i - 1].when, std::chrono::milliseconds(90))
                << "polls every 100 ms";
            EXPECT_GE(items[i].value, items[i - 1].value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NetFrameFlag, ProductRun, ::testing::Bool());

// Two product runners in one queue: the second never reads what the first
// left, and neither file is open to another user while it is in use.
TEST(ProductRunner, EachRunHasAPrivateProgressFileOfItsOwn) {
    rwtest::CInstallerWorld world;
    const std::wstring first =
        world.PlaceInstaller(RW_DEMO_SETUP, "CorvantaReelwrightSetup.exe", "signer");
    const std::wstring second =
        world.PlaceInstaller(RW_DEMO_SETUP, "CorvantaReelwrightSetup2.exe", "signer");
    // The second installer fails at 40 with slow steps, so if it read the first run's file it
    // would report the 100 left there.
    rwtest::WriteFile(Behaviour(world, second), "mode=fail\nfail_at=40\nstep_ms=150\n");

    std::vector<std::wstring> folders;
    for (const std::wstring& installer : {first, second}) {
        bool bStatted = false;
        bool bPrivate = false;
        std::string strWhy;
        std::unique_ptr<CConfigOLInteract> runner;
        CReports reports;
        RunnerProgressFn fn = reports.Fn();
        // The callback checks the progress folder once, on its first call, while the installer
        // runs and the folder still exists; runner is captured by reference and is already set
        // when Run starts the poll.
        runner = std::make_unique<CConfigOLInteract>(
            installer, world.ProgressFile(), L"Product",
            [&, fn](const std::wstring& n, const double& v) {
                // The poll thread, while the installer runs.
                if (!bStatted) {
                    const std::wstring file = runner->GetProgressFile();
                    bPrivate = rwtest::IsFolderOnlyForThisUser(
                        world.Host(file.substr(0, file.rfind(L'\\'))), strWhy);
                    bStatted = true;
                }
                fn(n, v);
            });
        EXPECT_TRUE(runner->Run());
        runner->Wait();
        const std::wstring file = runner->GetProgressFile();
        folders.push_back(file.substr(0, file.rfind(L'\\')));
        ASSERT_TRUE(bStatted);
        EXPECT_TRUE(bPrivate) << "only this user may open it: " << strWhy;
        EXPECT_FALSE(fs::exists(world.Host(folders.back()))) << "removed at the end";

        const auto items = reports.Take();
        ASSERT_FALSE(items.empty());
        if (installer == first) {
            EXPECT_EQ(items.back().value, 100.0);
        } else {
            EXPECT_TRUE(runner->HasFailed());
            for (const auto& item : items)
                EXPECT_LT(item.value, 100.0) << "the first runner's last value came back";
        }
    }
    // Distinct folders per run, and nothing at the shared progress path the world hands out, so
    // neither run wrote there.
    EXPECT_NE(folders[0], folders[1]);
    EXPECT_FALSE(fs::exists(world.Host(world.ProgressFile())));
}

TEST(ProductRunner, EndsOnlyTheFirstRunningCopyOfTheProductAndMakesTheFolder) {
    rwtest::CInstallerWorld world;
    const fs::path copy = world.Root() / "product" / "Corvanta Reelwright.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(rwtest::HostFsPath(RW_DEMO_SETUP), copy);
    const std::string strCopy = rwtest::Utf8Of(copy);
    platform::CProcess first, second;
    ASSERT_TRUE(first.Start(strCopy, {strCopy, "--stay"}, ""));
    ASSERT_TRUE(second.Start(strCopy, {strCopy, "--stay"}, ""));
    // Which copy counts as first is decided by process id, so lower and higher are bound by id
    // rather than by start order.
    platform::CProcess& lower = first.GetId() < second.GetId() ? first : second;
    platform::CProcess& higher = first.GetId() < second.GetId() ? second : first;

    const std::wstring installer =
        world.PlaceInstaller(RW_DEMO_SETUP, "CorvantaReelwrightSetup.exe", "signer");
    // This installer does not make the folder: the runner must have made it.
    rwtest::WriteFile(Behaviour(world, installer), "no_mkdir=1\nstep_ms=5\n");
    // Empty display name and no callback: this test looks only at the outcome, the install folder
    // and the two running copies.
    CConfigOLInteract runner(installer, world.ProgressFile(), L"", {});
    EXPECT_TRUE(runner.Run());
    runner.Wait();
    EXPECT_FALSE(runner.HasFailed());
    EXPECT_TRUE(
        fs::is_regular_file(world.Host(CSingleton<CInstallPublic>::GetInstance()->GetInstallDir()) /
                            "Corvanta Reelwright.exe"));
    EXPECT_TRUE(lower.Wait(5000)) << "the first one in the snapshot is ended";
    // Still running after 200 ms counts as left alone; it is then ended so it does not outlive the
    // test.
    EXPECT_FALSE(higher.Wait(200)) << "the second one keeps running";
    higher.Terminate(0);
    higher.Wait(5000);
}

TEST(ProductRunner, AFailingInstallerEndsThePollWithoutReaching100) {
    rwtest::CInstallerWorld world;
    const std::wstring installer =
        world.PlaceInstaller(RW_DEMO_SETUP, "CorvantaReelwrightSetup.exe", "signer");
    // Fail mode with 150 ms steps: the run must end as failed within 10 seconds, its reports
    // stopping short of 100 and no executable left behind.
    rwtest::WriteFile(Behaviour(world, installer), "mode=fail\nstep_ms=150\n");
    CReports reports;
    CConfigOLInteract runner(installer, world.ProgressFile(), L"", reports.Fn());
    const auto t0 = Clock::now();
    EXPECT_TRUE(runner.Run());
    runner.Wait();
    EXPECT_TRUE(runner.HasFailed()) << "the installer ended with code 1";
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
    const auto items = reports.Take();
    ASSERT_FALSE(items.empty());
    EXPECT_LT(items.back().value, 100.0);
    EXPECT_EQ(items.back().name, installer) << "no display name: the installer path is reported";
    EXPECT_FALSE(fs::exists(world.Host(CSingleton<CInstallPublic>::GetInstance()->GetInstallDir()) /
                            "Corvanta Reelwright.exe"));
}

TEST(ProductRunner, UntrustedInstallersAreNeverStarted) {
    rwtest::CInstallerWorld world;
    // Five ways to be untrusted: no signature, a signed file altered afterwards, and signatures
    // made with the rogue, server and selfsigned keys from the CA folder.
    struct Case {
        const char* name;
        const char* who;
        bool bAlter;
    } const cases[] = {{"unsigned.exe", "", false},
                       {"altered.exe", "signer", true},
                       {"rogue.exe", "rogue", false},
                       {"server.exe", "server", false},
                       {"selfsigned.exe", "selfsigned", false}};
    for (const Case& c : cases) {
        const std::wstring installer = world.PlaceInstaller(RW_DEMO_SETUP, c.name, c.who);
        if (c.bAlter) {
            // The file was signed first, so overwriting one byte at offset 4096 breaks the
            // signature without changing the size.
            std::fstream io(world.Host(installer), std::ios::in | std::ios::out | std::ios::binary);
            io.seekp(4096);
            io.put('\x90');
        }
        CReports reports;
        CConfigOLInteract runner(installer, world.ProgressFile(), L"", reports.Fn());
        EXPECT_FALSE(runner.Run()) << c.name;
        runner.Wait();
        EXPECT_TRUE(runner.HasFailed()) << c.name;
        // No report, no progress file and no install folder: the installer was refused before it
        // could start, not stopped partway.
        EXPECT_TRUE(reports.Take().empty()) << c.name;
        EXPECT_FALSE(fs::exists(world.Host(world.ProgressFile())))
            << c.name << " must not have run";
        EXPECT_FALSE(
            fs::exists(world.Host(CSingleton<CInstallPublic>::GetInstance()->GetInstallDir())));
    }
}

TEST(ProductRunner, AMissingInstallerReturnsAtOnce) {
    rwtest::CInstallerWorld world;
    // A path on no host: Wait is still called after the refused Run and must return at once with
    // the run marked failed.
    CConfigOLInteract runner(L"C:\\missing\\setup.exe", world.ProgressFile(), L"", {});
    EXPECT_FALSE(runner.Run()) << "a file that is not there cannot pass the trust check";
    runner.Wait();
    EXPECT_TRUE(runner.HasFailed());
}

}  // namespace
