// The framework release test and the chained framework install, with the
// framework-installer peer as a real process.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "installers/CInnosetupOLInteract.h"
#include "installers/MmioChainer.h"
#include "installers/NetFx.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/installers/InstallerFixture.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The registry key IsNetFxAtLeast reads: the cases below write Install and Release here and watch
// its answer change.
const wchar_t* const kNdpKey = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

// The file named like the peer plus the suffix (".behaviour", ".result").
fs::path Beside(const fs::path& peer, const char* szSuffix) {
    // Appends to the whole file name, so "ndp462-web.exe" gives "ndp462-web.exe.result" rather
    // than having its extension replaced.
    fs::path path = peer;
    path += szSuffix;
    return path;
}

// Turns the peer's key=value lines into a map, splitting at the first '=' so values may hold more.
// Lines without '=' are ignored, and a repeated key keeps its last value.
std::map<std::string, std::string> ReadResult(const fs::path& peer) {
    std::map<std::string, std::string> out;
    std::istringstream in(rwtest::ReadFile(Beside(peer, ".result")));
    std::string line;
    while (std::getline(in, line)) {
        // The peer writes a text file: on Windows its lines end in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Traced through the checks: without Release, Install = 1 counts as release 0, and any other
// Install fails even the zero minimum. Release 394801 is too low and 394802 is enough, so the
// minimum lies exactly there. A Release stored as text fails even with a larger number.
TEST(NetFx, ReleaseTest) {
    rwtest::CInstallerWorld world;
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "missing key";
    auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE, kNdpKey);
    ASSERT_TRUE(key);
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "empty key";
    key->SetDword(L"Install", 1);
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "only Install = 1";
    EXPECT_TRUE(IsNetFxAtLeast(0)) << "Install = 1 counts as release 0";
    key->SetDword(L"Install", 2);
    EXPECT_FALSE(IsNetFxAtLeast(0)) << "Install other than 1 is invalid";
    key->SetDword(L"Release", 394801);
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE));
    key->SetDword(L"Release", 394802);
    EXPECT_TRUE(IsNetFxAtLeast(NETFX_MIN_RELEASE));
    key->SetString(L"Release", L"528040");
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "a string Release";
}

// Records what the chainer tells its observer.
class CObserver : public IProgressObserver {
public:
    void OnProgress(unsigned char soFar) override { vecProgress.push_back(soFar); }
    void Finished(int32_t hr) override { vecFinished.push_back(hr); }
    // Keeps nLength bytes of the data, or none when pData is null. The 6 returned is what the peer
    // later records as its answer.
    uint32_t Send(uint32_t nCode, const void* pData, uint32_t nLength) override {
        vecCodes.push_back(nCode);
        vecData.emplace_back(static_cast<const char*>(pData),
                             static_cast<const char*>(pData) + (pData ? nLength : 0));
        return 6;
    }
    std::vector<unsigned> vecProgress;
    std::vector<int32_t> vecFinished;
    std::vector<uint32_t> vecCodes;
    std::vector<std::string> vecData;
};

// One scenario: the peer's mode, the value Finished must carry, and whether a question, and its
// data, reaches Send.
struct ChainCase {
    const char* mode;
    int32_t hrExpected;
    bool bQuestion;    // a question reaches the observer
    bool bDataPassed;  // with its data
};

class Chainer : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chainer, FollowsThePeerToItsResult) {
    const ChainCase& c = GetParam();
    rwtest::CInstallerWorld world;
    const std::wstring peer = world.PlaceInstaller(RW_FRAMEWORK_PEER, "ndp462-web.exe", "");
    rwtest::WriteFile(Beside(world.Host(peer), ".behaviour"), std::string("mode=") + c.mode + "\n");
    MmioChainer chainer(L"TheSectionName", L"TheEventName");
    platform::CProcess process;
    // The peer is given the same section name the chainer was built with, which is how the two
    // meet.
    ASSERT_TRUE(platform::StartCommandLine(
        L"\"" + peer + L"\" /q /verysilent /norestart /pipe TheSectionName", L"", process));
    CObserver observer;
    const auto t0 = Clock::now();
    // Run returns once the peer is done; it must take under 20 s and call Finished exactly once.
    chainer.Run(process, observer);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(20));
    ASSERT_EQ(observer.vecFinished.size(), 1u) << "Finished exactly once";
    EXPECT_EQ(observer.vecFinished[0], c.hrExpected);
    EXPECT_FALSE(observer.vecProgress.empty());
    ASSERT_EQ(observer.vecCodes.size(), c.bQuestion ? 1u : 0u);
    if (c.bQuestion) {
        EXPECT_EQ(observer.vecCodes[0], CCInnosetupOLInteract::FILES_IN_USE_CODE);
        const std::u16string name = u"Corvanta Reelwright.exe";
        // With data, the expected bytes are the UTF-16 name as it lies in memory, two bytes per
        // character.
        EXPECT_EQ(observer.vecData[0],
                  c.bDataPassed
                      ? std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2)
                      : "");
        // The peer writes its result file after receiving the answer, so the file is read only
        // after the process ends or 10 s pass.
        process.Wait(10000);
        const auto result = ReadResult(world.Host(peer));
        EXPECT_EQ(result.at("answered"), "yes");
        EXPECT_EQ(result.at("answer"), "6");
        EXPECT_EQ(result.at("code_cleared"), "yes");
    }
}

// "fail" passes the peer's error code through, and "die" ends with E_FAIL_HR before any question.
// "overlong" still asks, but its data does not arrive.
INSTANTIATE_TEST_SUITE_P(
    Peer, Chainer,
    ::testing::Values(ChainCase{"ok", 0, true, true},
                      ChainCase{"fail", static_cast<int32_t>(0x80070643), true, true},
                      ChainCase{"die", E_FAIL_HR, false, false},
                      ChainCase{"overlong", 0, true, false}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.mode); });

TEST(FrameworkRunner, InstallsOnceReportingAtMostEvery100Ms) {
    // install_netframe=0 lets the runner install, and the "signer" argument places a signed peer.
    rwtest::CInstallerWorld world("install_netframe=0\n");
    const std::wstring peer = world.PlaceInstaller(RW_FRAMEWORK_PEER, "ndp462-web.exe", "signer");
    // The peer reports every 2 ms; the runner passes on at most one per 100 ms.
    rwtest::WriteFile(Beside(world.Host(peer), ".behaviour"), "step_ms=40\n");
    std::vector<std::pair<double, Clock::time_point>> reports;
    std::wstring strName;
    RunnerProgressFn fn = [&](const std::wstring& n, const double& v) {
        strName = n;
        reports.emplace_back(v, Clock::now());
    };
    {
        CCInnosetupOLInteract runner(peer, world.ProgressFile(), L".NET Framework 4.6.2", fn);
        EXPECT_TRUE(runner.Run());
        runner.Wait();
        EXPECT_EQ(runner.PollProgress(), 100.0);
    }
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(strName, L".NET Framework 4.6.2");
    EXPECT_EQ(reports.back().first, 100.0) << "Finished reports 100";
    // The final report, the 100 from Finished, is exempt from the gap check; 99 ms leaves a
    // millisecond of slack.
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_GE(reports[i].second - reports[i - 1].second, std::chrono::milliseconds(99));
    }
    // The peer writes its last line after it has reported its end.
    ASSERT_TRUE(rwtest::WaitUntil([&] { return ReadResult(world.Host(peer)).count("result") == 1; },
                                  std::chrono::seconds(10)));
    const auto result = ReadResult(world.Host(peer));
    EXPECT_EQ(result.at("answer"), "7") << "files in use: do not close the user's programs";
    EXPECT_EQ(result.at("result"), "0x00000000");
    EXPECT_TRUE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "the peer recorded its release";

    // A second run finds the framework and starts nothing.
    fs::remove(Beside(world.Host(peer), ".result"));
    CCInnosetupOLInteract again(peer, world.ProgressFile(), L"", fn);
    // Run returns false because the first peer recorded a release that now passes IsNetFxAtLeast.
    EXPECT_FALSE(again.Run());
    EXPECT_FALSE(fs::exists(Beside(world.Host(peer), ".result")));
}

// Two refusals: install_netframe=1 switches the install off, and an unsigned peer is not started.
// Neither run leaves a result file, and the unsigned run reports no progress.
TEST(FrameworkRunner, DoesNothingWhenSwitchedOffOrUntrusted) {
    {
        rwtest::CInstallerWorld world("install_netframe=1\n");
        const std::wstring peer =
            world.PlaceInstaller(RW_FRAMEWORK_PEER, "ndp462-web.exe", "signer");
        CCInnosetupOLInteract runner(peer, world.ProgressFile(), L"", {});
        EXPECT_FALSE(runner.Run());
        EXPECT_FALSE(fs::exists(Beside(world.Host(peer), ".result")));
    }
    {
        rwtest::CInstallerWorld world("install_netframe=0\n");
        const std::wstring peer = world.PlaceInstaller(RW_FRAMEWORK_PEER, "ndp462-web.exe", "");
        int nReports = 0;
        CCInnosetupOLInteract runner(peer, world.ProgressFile(), L"",
                                     [&](const std::wstring&, const double&) { ++nReports; });
        EXPECT_FALSE(runner.Run());
        EXPECT_EQ(nReports, 0);
        EXPECT_FALSE(fs::exists(Beside(world.Host(peer), ".result")))
            << "an unsigned installer never runs";
    }
}

TEST(FrameworkRunner, APeerThatDiesGivesEFailAndTheRunEnds) {
    rwtest::CInstallerWorld world("install_netframe=0\n");
    const std::wstring peer = world.PlaceInstaller(RW_FRAMEWORK_PEER, "ndp462-web.exe", "signer");
    rwtest::WriteFile(Beside(world.Host(peer), ".behaviour"), "mode=die\n");
    std::vector<double> values;
    CCInnosetupOLInteract runner(
        peer, world.ProgressFile(), L"",
        [&](const std::wstring&, const double& v) { values.push_back(v); });
    // Run still returns true because the peer was started; its death ends the run with a final 100
    // and no release recorded.
    EXPECT_TRUE(runner.Run());
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100.0);
    EXPECT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE));
}

}  // namespace
