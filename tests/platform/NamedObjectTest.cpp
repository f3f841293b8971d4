// Named events, mutexes and file mappings between threads and processes,
// on both targets (the posix segment lifetime itself: FileMappingTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"
#include "tests/support/TempMachine.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One temporary machine folder serves the whole file. Its Root() holds the flag files through
// which child processes report back.
rwtest::CTempMachine g_machine;

// The helper receives "child" as argv[0], then the command and its arguments. The last Start
// argument is passed empty.
bool StartChild(platform::CProcess& p, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"child"};
    argv.insert(argv.end(), args.begin(), args.end());
    return p.Start(RW_CHILD_HELPER, argv, "");
}

// Waits up to ten seconds for the flag to exist and have content, so a file that is created but
// not yet written is not read too early.
bool WaitForFile(const fs::path& p) {
    return rwtest::WaitUntil([&] { return fs::exists(p) && fs::file_size(p) > 0; },
                             std::chrono::seconds(10));
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts a child that creates or opens the mapping and holds it until
// killed; returns what it found ("created", "existed") or why it failed.
std::string HoldMapping(platform::CProcess& p, const std::string& strName,
                        const std::string& strFlag) {
    const fs::path flag = g_machine.Root() / strFlag;
    // The child gets the name, a size of 12 bytes and the flag path. It writes its answer to the
    // flag once it holds the mapping.
    if (!StartChild(p, {"hold-mapping", strName, "12", flag.string()})) return "not started";
    if (!WaitForFile(flag)) return "no answer";
    return ReadAll(flag);
}

// Opening a temporary object serves as the existence check. The handle closes again when the
// temporary is destroyed at the end of the statement.
bool MappingExists(const std::wstring& strName) { return platform::CFileMapping().Open(strName); }

TEST(NamedEvent, AutoResetTakesEachSignalOnce) {
    platform::CNamedEvent a, b;
    bool bExisted = true;
    ASSERT_TRUE(a.Create(L"ev-auto", &bExisted));
    // bExisted starts true, so the check proves that Create actually wrote false.
    EXPECT_FALSE(bExisted);
    ASSERT_TRUE(b.Create(L"ev-auto", &bExisted));
    EXPECT_TRUE(bExisted);
    EXPECT_EQ(a.Take(0), platform::WAIT_TIMEOUT);
    ASSERT_TRUE(b.Set());
    EXPECT_EQ(a.Take(1000), platform::WAIT_OBJECT_0);
    // The successful Take on a reset the event, so b finds nothing even though b set it.
    EXPECT_EQ(b.Take(0), platform::WAIT_TIMEOUT) << "the first wait reset it";
    b.Set();
    // Reset clears a pending signal before anyone takes it.
    b.Reset();
    EXPECT_EQ(a.Take(0), platform::WAIT_TIMEOUT);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(a.Take(80), platform::WAIT_TIMEOUT);
    // The 5 ms margin allows for clock granularity and still shows that the timeout waited instead
    // of returning early.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 75ms);
}

TEST(NamedEvent, AnotherProcessWakesTheWaiter) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-cross"));
    platform::CProcess child;
    // The child opens and sets "ev-cross", and it is expected to exit with code 0.
    ASSERT_TRUE(StartChild(child, {"set-event", "ev-cross"}));
    EXPECT_EQ(ev.Take(10000), platform::WAIT_OBJECT_0);
    ASSERT_TRUE(child.Wait(10000));
    // code starts at 1, so an exit code that was never read cannot pass as 0.
    uint32_t code = 1;
    child.GetExitCode(code);
    EXPECT_EQ(code, 0u);
}

TEST(NamedEvent, AKilledWaiterNeitherBlocksNorSwallowsASignal) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-killed-waiter"));
    const fs::path flag = g_machine.Root() / "waiting";
    platform::CProcess child;
    // The child writes the flag once it is waiting, so Terminate hits a process blocked in the
    // wait.
    ASSERT_TRUE(StartChild(child, {"wait-event", "ev-killed-waiter", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    ASSERT_TRUE(child.Terminate(1));
    ASSERT_TRUE(child.Wait(10000));
    // The signal comes from a fresh handle on another thread after the waiter is dead. Getting it
    // here proves the dead waiter neither consumed it nor left the event stuck.
    std::thread setter([] {
        platform::CNamedEvent other;
        if (other.Open(L"ev-killed-waiter")) other.Set();
    });
    EXPECT_EQ(ev.Take(10000), platform::WAIT_OBJECT_0);
    setter.join();
}

TEST(NamedEvent, TheNameLivesOnlyWhileAHolderLives) {
    platform::CNamedEvent ev;
    // The name must not exist before the child starts, so a leftover from an earlier run fails
    // here.
    EXPECT_FALSE(ev.Open(L"ev-lifetime"));
    const fs::path flag = g_machine.Root() / "holding-event";
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"hold-event", "ev-lifetime", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    EXPECT_TRUE(ev.Open(L"ev-lifetime"));
    // Closing this handle leaves the child as the only holder.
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
    // The owning thread can take the mutex again without waiting, and each Lock needs its own
    // Unlock.
    EXPECT_EQ(m1.Lock(0), platform::WAIT_OBJECT_0) << "the owner may take it again";
    uint32_t rOther = 0;
    // A second thread using the other handle times out after 50 ms while m1 holds the mutex twice.
    std::thread([&] { rOther = m2.Lock(50); }).join();
    EXPECT_EQ(rOther, platform::WAIT_TIMEOUT);
    // Two Unlocks release both holds, so the other thread then gets the mutex at once.
    EXPECT_TRUE(m1.Unlock());
    EXPECT_TRUE(m1.Unlock());
    std::thread([&] {
        rOther = m2.Lock(1000);
        m2.Unlock();
    }).join();
    EXPECT_EQ(rOther, platform::WAIT_OBJECT_0);
    // m1 has no holds left and m2's hold was released on the other thread, so this thread owns
    // nothing to release.
    EXPECT_FALSE(m1.Unlock()) << "not the owner";
}

TEST(NamedMutex, ADeadOwnerLeavesItAbandonedAndTheNextWaitGetsIt) {
    platform::CNamedMutex m;
    ASSERT_TRUE(m.Create(L"mx-abandoned"));
    const fs::path flag = g_machine.Root() / "holding-mutex";
    platform::CProcess child;
    ASSERT_TRUE(StartChild(child, {"hold-mutex", "mx-abandoned", flag.string()}));
    ASSERT_TRUE(WaitForFile(flag));
    // While the child holds the mutex, this process cannot take it.
    EXPECT_EQ(m.Lock(50), platform::WAIT_TIMEOUT);
    child.Terminate(9);
    ASSERT_TRUE(child.Wait(10000));
    // The owner is gone, so this returns at once (and the plain lock is the
    // one whose abandoned case the thread checker follows).
    EXPECT_EQ(m.Lock(platform::INFINITE), platform::WAIT_ABANDONED_0);
    // An abandoned wait still gives ownership to the caller, so it must be released like a normal
    // lock.
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(m.Lock(1000), platform::WAIT_OBJECT_0) << "usable again after an abandoned wait";
    EXPECT_TRUE(m.Unlock());
}

TEST(FileMapping, ViewsShareMemoryAndKeepTheCreatorsSize) {
    platform::CFileMapping creator;
    bool bExisted = true;
    // bExisted reports whether the name was already in use.
    ASSERT_TRUE(creator.Create(L"fm-share", 12, &bExisted));
    EXPECT_FALSE(bExisted);
    EXPECT_EQ(creator.GetSize(), 12u);
    // Copies 11 letters and the terminating null, which fills all 12 bytes.
    std::memcpy(creator.GetView(), "ShareMemory", 12);

    platform::CFileMapping opener;
    ASSERT_TRUE(opener.Open(L"fm-share"));
#ifdef _WIN32
    EXPECT_GE(opener.GetSize(), 12u) << "the system keeps a section in whole pages";
#else
    EXPECT_EQ(opener.GetSize(), 12u);
#endif
    EXPECT_STREQ(static_cast<const char*>(opener.GetView()), "ShareMemory");

    platform::CFileMapping other;
    // Creating with a larger size opens the existing mapping instead of resizing it.
    ASSERT_TRUE(other.Create(L"fm-share", 4096 * 4, &bExisted));
    EXPECT_TRUE(bExisted);
    EXPECT_LT(other.GetSize(), 4096u * 4) << "an existing mapping keeps its creator's size";

    // Closing creator and opener leaves other as the last holder.
    creator.Close();
    opener.Close();
    EXPECT_TRUE(MappingExists(L"fm-share"));  // "other" still holds it
    other.Close();
    // Once the last handle closes, the name is gone.
    EXPECT_FALSE(MappingExists(L"fm-share"));
}

TEST(FileMapping, TheNameLivesWhileAnyHolderLives) {
    platform::CProcess first, second;
    // The first child creates the mapping. The second starts only after the first has answered, so
    // it finds the mapping already there.
    ASSERT_EQ(HoldMapping(first, "fm-holders", "first"), "created");
    ASSERT_EQ(HoldMapping(second, "fm-holders", "second"), "existed");
    ASSERT_TRUE(first.Terminate(9));
    ASSERT_TRUE(first.Wait(10000));
    // The second child still holds the mapping, so it outlives the first child.
    EXPECT_TRUE(MappingExists(L"fm-holders"));
    ASSERT_TRUE(second.Terminate(9));
    ASSERT_TRUE(second.Wait(10000));
    EXPECT_FALSE(MappingExists(L"fm-holders")) << "killed holders leave no name behind";
    platform::CProcess next;
    // After both kills the name can be created anew. This child is then killed so it does not
    // outlive the test.
    EXPECT_EQ(HoldMapping(next, "fm-holders", "next"), "created");
    next.Terminate(9);
    next.Wait(10000);
}

TEST(FileMapping, NamesAndKinds) {
    platform::CFileMapping mapping;
    // An empty name, a zero size and a 300-character name are each refused.
    EXPECT_FALSE(mapping.Create(L"", 12));
    EXPECT_FALSE(mapping.Create(L"fm-zero", 0));
    EXPECT_FALSE(mapping.Create(std::wstring(300, L'x'), 12));
    EXPECT_FALSE(mapping.Open(L"fm never created"));

    // Slashes and "Local\" are fine; "Local\X" is X.
    ASSERT_TRUE(mapping.Create(L"Local\\fm-a/b%c", 16));
    platform::CFileMapping same;
    bool bExisted = false;
    ASSERT_TRUE(same.Create(L"fm-a/b%c", 16, &bExisted));
    EXPECT_TRUE(bExisted);

    // A name held by another kind of object is neither a mapping nor a mutex.
    platform::CNamedEvent event;
    // An event's name blocks a mapping or mutex of that name, and a mapping's name blocks an
    // event.
    ASSERT_TRUE(event.Create(L"fm-event"));
    EXPECT_FALSE(platform::CFileMapping().Create(L"fm-event", 8));
    EXPECT_FALSE(platform::CFileMapping().Open(L"fm-event"));
    EXPECT_FALSE(platform::CNamedMutex().Open(L"fm-event"));
    EXPECT_FALSE(platform::CNamedEvent().Create(L"fm-a/b%c"));
}

TEST(WaitForObjects, AProcessOrAnEventWhicheverComesFirst) {
    platform::CNamedEvent ev;
    ASSERT_TRUE(ev.Create(L"ev-multi"));
    platform::CProcess sleeper;
    ASSERT_TRUE(StartChild(sleeper, {"sleep", "20000"}));
    // Index 0 is the process and index 1 is the event. A result of WAIT_OBJECT_0 + i names the
    // object that fired.
    std::vector<platform::IWaitable*> objects{&sleeper, &ev};

    auto t0 = std::chrono::steady_clock::now();
    // Neither object is ready, so the call must wait out its full 100 ms.
    EXPECT_EQ(platform::WaitForObjects(objects, 100), platform::WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 95ms);

    std::thread setter([] {
        // The delay makes the main thread wait before the event is set.
        std::this_thread::sleep_for(30ms);
        platform::CNamedEvent other;
        if (other.Open(L"ev-multi")) other.Set();
    });
    // The event wins while the sleeper still has most of its 20 seconds to run.
    EXPECT_EQ(platform::WaitForObjects(objects, 10000), platform::WAIT_OBJECT_0 + 1);
    setter.join();

    sleeper.Terminate(0);
    t0 = std::chrono::steady_clock::now();
    // The terminated process becomes signalled and is reported within a second, well inside the
    // 10-second limit.
    EXPECT_EQ(platform::WaitForObjects(objects, 10000), platform::WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    // An empty list fails at once instead of waiting.
    EXPECT_EQ(platform::WaitForObjects({}, 0), platform::WAIT_FAILED);
}

}  // namespace
