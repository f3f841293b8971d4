/*
 * Tests CSingleton<T>. GetInstance creates the object on first use, value-initialised; concurrent
 * first calls create exactly one object; DestroyInstance deletes it, and the next GetInstance
 * builds a fresh one. The global counters are shared by all tests, so each test compares against
 * values it captured beforehand rather than against absolute counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "platform/Singleton.h"

namespace {

std::atomic<int> g_nConstructed{0};
std::atomic<int> g_nDestroyed{0};

// The constructor and destructor are private, so only the befriended CSingleton can create the
// object, and only deletion through std::default_delete is allowed.
class CCounted {
public:
    int m_nSerial;

private:
    friend class CSingleton<CCounted>;
    // Each instance takes the counter value after the increment as its serial, so the first
    // instance is 1 and every later one is distinct.
    CCounted() : m_nSerial(++g_nConstructed) {
        // Widen the window in which a second creator could slip in.
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
    }
    ~CCounted() { ++g_nDestroyed; }
    friend struct std::default_delete<CCounted>;
};

// No user-provided constructor: value-initialisation zeroes the members.
struct CPlain {
    int m_nCount;
    double m_dRatio;
    void* m_pNext;
};

}  // namespace

TEST(Singleton, InstanceIsValueInitialised) {
    CPlain* p = CSingleton<CPlain>::GetInstance();
    EXPECT_EQ(p->m_nCount, 0);
    EXPECT_EQ(p->m_dRatio, 0.0);
    EXPECT_EQ(p->m_pNext, nullptr);
    CSingleton<CPlain>::DestroyInstance();
}

// Each of the 20 rounds first destroys any existing instance, so the next GetInstance must
// construct one. The barrier then releases all 16 threads at once, so they race to be the first
// caller.
TEST(Singleton, ConcurrentFirstCallsMakeOneInstance) {
    for (int nRound = 0; nRound < 20; ++nRound) {
        CSingleton<CCounted>::DestroyInstance();
        const int nBefore = g_nConstructed.load();
        constexpr int kThreads = 16;
        std::barrier start(kThreads);
        std::vector<CCounted*> vecSeen(kThreads);
        std::vector<std::thread> vecThreads;
        for (int i = 0; i < kThreads; ++i) {
            vecThreads.emplace_back([&, i] {
                start.arrive_and_wait();
                vecSeen[i] = CSingleton<CCounted>::GetInstance();
            });
        }
        for (auto& t : vecThreads) t.join();
        // Exactly one construction per round, and every thread got that same object.
        EXPECT_EQ(g_nConstructed.load(), nBefore + 1);
        for (CCounted* p : vecSeen) {
            ASSERT_EQ(p, vecSeen[0]);
            EXPECT_EQ(p->m_nSerial, nBefore + 1);
        }
    }
}

TEST(Singleton, DestroyDeletesAndNextCallMakesAFreshOne) {
    CCounted* pFirst = CSingleton<CCounted>::GetInstance();
    ASSERT_NE(pFirst, nullptr);
    const int nSerial = pFirst->m_nSerial;
    const int nDestroyed = g_nDestroyed.load();
    CSingleton<CCounted>::DestroyInstance();
    EXPECT_EQ(g_nDestroyed.load(), nDestroyed + 1);
    // A second destroy with no instance left must delete nothing, so the destroy count stays put.
    CSingleton<CCounted>::DestroyInstance();  // nothing left to delete
    EXPECT_EQ(g_nDestroyed.load(), nDestroyed + 1);
    CCounted* pSecond = CSingleton<CCounted>::GetInstance();
    EXPECT_NE(pSecond->m_nSerial, nSerial);
    EXPECT_EQ(CSingleton<CCounted>::GetInstance(), pSecond);
}
