#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"
#include "tests/support/TempMachine.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

rwtest::CTempMachine g_machine;

bool StartChild(platform::CProcess& p, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"child"};
    argv.insert(argv.end(), args.begin(), args.end());
    return p.Start(RW_CHILD_HELPER, argv, "");
}

bool WaitForFile(const fs::path& p) {
    return rwtest::WaitUntil([&] { return fs::exists(p); }, std::chrono::seconds(10));
}

TEST(NamedEvent, AutoResetTakesEachSignalOnce) {
    platform::CNamedEvent a, b;
    bool bExisted = true;
    ASSERT_TRUE(a.Create(L"ev-auto", &bExisted));
    EXPECT_FALSE(bExisted);
    ASSERT_TRUE(b.Create(L"ev-auto", &bExisted));
    EXPECT_TRUE(bExisted);
    EXPECT_EQ(a.Take(0), platform::WAIT_TIMEOUT);
    ASSERT_TRUE(b.Set());
    EXPECT_EQ(a.Take(1000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(b.Take(0), platform::WAIT_TIMEOUT) << "the first wait reset it";
    b.Set();
    b.Reset();
    EXPECT_EQ(a.Take(0), platform::WAIT_TIMEOUT);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(a.Take(80), platform::WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 75ms);
}

TEST(NamedEvent, AnotherProcessWakesTheWaiter) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-cross"));
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"set-event", "ev-cross"}));
    EXPECT_EQ(ev.Take(10000), platform::WAIT_OBJECT_0);
    ASSERT_TRUE(child.Wait(10000));
    uint32_t code = 1;
    child.GetExitCode(code);
    EXPECT_EQ(code, 0u);
}

TEST(NamedEvent, AKilledWaiterNeitherBlocksNorSwallowsASignal) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-killed-waiter"));
    const fs::path flag = g_machine.Root() / "waiting";
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"wait-event", "ev-killed-waiter", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    ASSERT_TRUE(child.Terminate(1));
    ASSERT_TRUE(child.Wait(10000));
    std::thread setter([] {
        platform::CNamedEvent other;
        if (other.Open(L"ev-killed-waiter")) other.Set();
    });
    EXPECT_EQ(ev.Take(10000), platform::WAIT_OBJECT_0);
    setter.join();
}

TEST(NamedEvent, TheNameLivesOnlyWhileAHolderLives) {
    platform::CNamedEvent ev;
    EXPECT_FALSE(ev.Open(L"ev-lifetime"));
    const fs::path flag = g_machine.Root() / "holding-event";
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"hold-event", "ev-lifetime", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    EXPECT_TRUE(ev.Open(L"ev-lifetime"));
    ev.Close();
    child.Terminate(9);
    ASSERT_TRUE(child.Wait(10000));
    EXPECT_FALSE(ev.Open(L"ev-lifetime")) << "a holder killed by SIGKILL leaves no name behind";
}

TEST(NamedMutex, ExcludesAcrossThreadsAndIsRecursiveForItsOwner) {
    platform::CNamedMutex m1, m2;
    ASSERT_TRUE(m1.Create(L"mx-threads"));
    ASSERT_TRUE(m2.Create(L"mx-threads"));
    ASSERT_EQ(m1.Lock(1000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(m1.Lock(0), platform::WAIT_OBJECT_0) << "the owner may take it again";
    uint32_t rOther = 0;
    std::thread([&] { rOther = m2.Lock(50); }).join();
    EXPECT_EQ(rOther, platform::WAIT_TIMEOUT);
    EXPECT_TRUE(m1.Unlock());
    EXPECT_TRUE(m1.Unlock());
    std::thread([&] {
        rOther = m2.Lock(1000);
        m2.Unlock();
    }).join();
    EXPECT_EQ(rOther, platform::WAIT_OBJECT_0);
    EXPECT_FALSE(m1.Unlock()) << "not the owner";
}

TEST(NamedMutex, ADeadOwnerLeavesItAbandonedAndTheNextWaitGetsIt) {
    platform::CNamedMutex m;
    ASSERT_TRUE(m.Create(L"mx-abandoned"));
    const fs::path flag = g_machine.Root() / "holding-mutex";
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"hold-mutex", "mx-abandoned", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    EXPECT_EQ(m.Lock(50), platform::WAIT_TIMEOUT);
    child.Terminate(9);
    ASSERT_TRUE(child.Wait(10000));
    // The owner is gone, so this returns at once (and the plain lock is the
    // one whose abandoned case the thread checker follows).
    EXPECT_EQ(m.Lock(platform::INFINITE), platform::WAIT_ABANDONED_0);
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(m.Lock(1000), platform::WAIT_OBJECT_0) << "usable again after an abandoned wait";
    EXPECT_TRUE(m.Unlock());
}

TEST(WaitForObjects, AProcessOrAnEventWhicheverComesFirst) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-multi"));
    platform::CProcess sleeper;
    ASSERT_TRUE(StartChild(sleeper, {"sleep", "20000"}));
    std::vector<platform::IWaitable*> objects{&sleeper, &ev};

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::WaitForObjects(objects, 100), platform::WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 95ms);

    std::thread setter([] {
        std::this_thread::sleep_for(30ms);
        platform::CNamedEvent other;
        if (other.Open(L"ev-multi")) other.Set();
    });
    EXPECT_EQ(platform::WaitForObjects(objects, 10000), platform::WAIT_OBJECT_0 + 1);
    setter.join();

    sleeper.Terminate(0);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::WaitForObjects(objects, 10000), platform::WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    EXPECT_EQ(platform::WaitForObjects({}, 0), platform::WAIT_FAILED);
}

}  // namespace
