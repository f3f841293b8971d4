// The window system: message order, posting from many threads, modal loops, timers,
// dragging by the caption, and the maximised, minimised and restored states.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "TestWindow.h"
#include "toolkit/Win32.h"
#include "toolkit/WindowImplBase.h"

using namespace DuiLib;
using rwtest::CTestWindow;

namespace {

// A 300 by 200 window holding a single button "btn", 40 high, as its layout's first child; tests
// that press at y 20 aim at that button.
const wchar_t* kPlainLayout =
    L"<Window size=\"300,200\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<Button name=\"btn\" height=\"40\" text=\"Press\"/></VerticalLayout></Window>";

class WindowSystemTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any window is created, so every test draws offscreen.
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    // Draining the queue after each test keeps what one test left behind, such as late posts or
    // timer ticks, from reaching the next.
    void TearDown() override { UITest::PumpPending(); }
};

TEST_F(WindowSystemTest, PostedAndInputMessagesAreHandledInArrivalOrder) {
    CTestWindow wnd(kPlainLayout);
    ASSERT_NE(wnd.CreateAt(10, 10, 300, 200), nullptr);
    UITest::PumpPending();
    // Recording starts only after creation's messages have been pumped and the log cleared, so the
    // check sees just what this test sends.
    wnd.m_bRecordAll = true;
    wnd.m_vecMessages.clear();
    ::PostMessageW(wnd, WM_USER + 5, 0, 0);
    UITest::MouseDown(wnd, 150, 20);
    UITest::MouseUp(wnd, 150, 20);
    UITest::Type(wnd, L"x");
    ::PostMessageW(wnd, WM_USER + 6, 0, 0);
    UITest::PumpPending();
    // Mouse presses and typing bring further messages such as moves and key downs, so only the
    // five under test are kept before comparing.
    std::vector<UINT> vecSeen;
    for (UINT m : wnd.m_vecMessages) {
        if (m == WM_USER + 5 || m == WM_USER + 6 || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ||
            m == WM_CHAR)
            vecSeen.push_back(m);
    }
    // Posts and input must come out in the order they were issued: post, press, release,
    // character, post.
    std::vector<UINT> vecWant{WM_USER + 5, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CHAR, WM_USER + 6};
    EXPECT_EQ(vecSeen, vecWant);
    ::DestroyWindow(wnd);
}

TEST_F(WindowSystemTest, PostsFromEightThreadsAllArriveInEachThreadsOrder) {
    CTestWindow wnd(kPlainLayout);
    ASSERT_NE(wnd.CreateAt(10, 10, 300, 200), nullptr);
    // 8 threads of 3000 posts give 24000 messages; wParam carries the thread's index and lParam
    // the post's index within that thread.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 3000;
    std::map<WPARAM, std::vector<LPARAM>> mapSeen;
    size_t nTotal = 0;
    // Runs on the thread that pumps, the test's own, so mapSeen and nTotal are touched by that
    // thread alone and need no lock.
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg != WM_USER + 1) return false;
        mapSeen[wParam].push_back(lParam);
        ++nTotal;
        return true;
    };
    HWND hWnd = wnd;
    std::atomic<int> nFailedPosts{0};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread captures its index by value and shares only the failure counter, which is
        // atomic because all eight write it.
        vecThreads.emplace_back([hWnd, t, &nFailedPosts] {
            for (int i = 0; i < kPerThread; ++i) {
                if (!::PostMessageW(hWnd, WM_USER + 1, static_cast<WPARAM>(t), i)) ++nFailedPosts;
            }
        });
    }
    // The queue is pumped while the threads still post, not after joining, so it drains as it
    // fills instead of holding all 24000 at once.
    bool bAll = UITest::PumpUntil([&] { return nTotal == kThreads * kPerThread; }, 20000);
    for (auto& th : vecThreads) th.join();
    UITest::PumpPending();
    EXPECT_TRUE(bAll);
    EXPECT_EQ(nFailedPosts.load(), 0);
    // Every thread must have been heard from, and each thread's list must read 0, 1, 2 ... 2999:
    // its posts came in posting order, whatever the interleaving between threads.
    ASSERT_EQ(mapSeen.size(), static_cast<size_t>(kThreads));
    for (auto& [t, vec] : mapSeen) {
        ASSERT_EQ(vec.size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(vec[static_cast<size_t>(i)], i) << "thread " << t;
    }
    ::DestroyWindow(wnd);
}

TEST_F(WindowSystemTest, PostToAWindowThatIsGoneFailsQuietly) {
    // Made with new so it can be deleted right after its window is destroyed, leaving hWnd a
    // handle to nothing.
    auto* pWnd = new CTestWindow(kPlainLayout);
    HWND hWnd = pWnd->CreateAt(0, 0, 100, 100);
    ASSERT_NE(hWnd, nullptr);
    ::DestroyWindow(hWnd);
    delete pWnd;
    // Posting to the stale handle fails, it is no longer a window, and sending to it gives 0.
    EXPECT_FALSE(::PostMessageW(hWnd, WM_USER + 1, 0, 0));
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(::SendMessageW(hWnd, WM_USER + 1, 0, 0), 0);
}

// A dialog shown modally over an owner; the test decides how it ends.
enum class E_WAY_OUT { CloseCall, DestroyWindow, SystemClose, AltF4, QuitMessage };

TEST_F(WindowSystemTest, ModalDialogDisablesItsOwnerAndGivesItBackOnEveryWayOut) {
    // Each way out gets a fresh owner and dialog, so one way's leftovers cannot hide another's
    // faults.
    for (E_WAY_OUT eWay : {E_WAY_OUT::CloseCall, E_WAY_OUT::DestroyWindow, E_WAY_OUT::SystemClose,
                           E_WAY_OUT::AltF4, E_WAY_OUT::QuitMessage}) {
        // Names the way out by its enum value in any failure.
        SCOPED_TRACE(static_cast<int>(eWay));
        CTestWindow owner(kPlainLayout);
        ASSERT_NE(owner.CreateAt(100, 100, 300, 200), nullptr);
        CTestWindow dialog(kPlainLayout);
        // Created with owner as its owner, the window ShowModal is expected to disable.
        ASSERT_NE(dialog.CreateAt(150, 150, 200, 100, owner), nullptr);
        bool bOwnerWasDisabled = false;
        size_t nOwnerClicksDuringModal = 0;
        // Runs inside the dialog's modal loop; the two user messages make the steps happen in
        // order once that loop is running.
        dialog.m_fnOnMessage = [&](UINT uMsg, WPARAM, LPARAM) {
            if (uMsg == WM_USER + 20) {
                // Checked here, while the modal loop runs, because after ShowModal returns the
                // owner is enabled again.
                bOwnerWasDisabled = !::IsWindowEnabled(owner);
                // Input to the disabled owner is dropped.
                POINT pt = owner.CentreOf(L"btn");
                UITest::Click(owner, pt.x, pt.y);
                ::PostMessageW(dialog, WM_USER + 21, 0, 0);
                return true;
            }
            if (uMsg == WM_USER + 21) {
                nOwnerClicksDuringModal = owner.CountNotify(L"click", L"btn");
                switch (eWay) {
                    case E_WAY_OUT::CloseCall:
                        // Close with 7 is the only way whose result is checked below.
                        dialog.Close(7);
                        break;
                    case E_WAY_OUT::DestroyWindow:
                        ::DestroyWindow(dialog);
                        break;
                    case E_WAY_OUT::SystemClose:
                        ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                        break;
                    case E_WAY_OUT::AltF4:
                        UITest::Key(dialog, VK_F4, UITest::WITH_ALT);
                        break;
                    case E_WAY_OUT::QuitMessage:
                        ::PostQuitMessage(3);
                        break;
                }
                return true;
            }
            return false;
        };
        ::PostMessageW(dialog, WM_USER + 20, 0, 0);
        // Blocks until the dialog ends by the chosen way.
        UINT nResult = dialog.ShowModal();
        EXPECT_TRUE(bOwnerWasDisabled);
        EXPECT_EQ(nOwnerClicksDuringModal, 0u);
        EXPECT_FALSE(::IsWindow(dialog.GetHWND()));
        EXPECT_TRUE(::IsWindowEnabled(owner));
        if (eWay == E_WAY_OUT::CloseCall) {
            EXPECT_EQ(nResult, 7u);
        }
        if (eWay == E_WAY_OUT::QuitMessage) {
            // The quit goes on to the outer loop.
            MSG msg;
            // The quit must be left for the outer loop: the next GetMessageW returns FALSE and
            // carries the 3 given to PostQuitMessage.
            EXPECT_FALSE(::GetMessageW(&msg, nullptr, 0, 0));
            EXPECT_EQ(msg.wParam, 3u);
        }
        // The owner takes input again.
        POINT pt = owner.CentreOf(L"btn");
        UITest::Click(owner, pt.x, pt.y);
        UITest::PumpPending();
        // Exactly one click: the one sent during the modal loop was dropped and this one arrived.
        EXPECT_EQ(owner.CountNotify(L"click", L"btn"), 1u);
        ::DestroyWindow(owner);
    }
}

TEST_F(WindowSystemTest, TimersFireAtTheirIntervalAndStopWhenKilled) {
    CTestWindow wnd(kPlainLayout);
    ASSERT_NE(wnd.CreateAt(0, 0, 100, 100), nullptr);
    // Timer 42's tick times are kept; timer 43 is only counted, and serves as a clock after 42 is
    // killed.
    std::vector<std::chrono::steady_clock::time_point> vecTicks;
    int nOtherTicks = 0;
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM wParam, LPARAM) {
        if (uMsg != WM_TIMER) return false;
        if (wParam == 42)
            vecTicks.push_back(std::chrono::steady_clock::now());
        else if (wParam == 43)
            ++nOtherTicks;
        return true;
    };
    auto tpStart = std::chrono::steady_clock::now();
    // Both timers run at 30; the checks use 29 to absorb rounding of the clock.
    ASSERT_NE(::SetTimer(wnd, 42, 30, nullptr), 0u);
    ASSERT_NE(::SetTimer(wnd, 43, 30, nullptr), 0u);
    // Waits until timer 42 has ticked four times, failing if the limit passes first.
    ASSERT_TRUE(UITest::PumpUntil([&] { return vecTicks.size() >= 4; }, 5000));
    // Not before its interval, and about one tick per interval.
    EXPECT_GE(vecTicks[0] - tpStart, std::chrono::milliseconds(29));
    for (size_t i = 1; i < vecTicks.size(); ++i) {
#ifdef _WIN32
        // The system's timers keep their own cadence: a tick handled late does not
        // move the next one, which may then follow sooner. None comes early.
        EXPECT_GE(vecTicks[i] - tpStart, std::chrono::milliseconds(29) * (i + 1)) << i;
#else
        // Here each gap between consecutive ticks must be at least 29, e.g. ticks at 31, 62 and 93
        // pass.
        EXPECT_GE(vecTicks[i] - vecTicks[i - 1], std::chrono::milliseconds(29));
#endif
    }
    // Timer 43 must have run alongside, firing at least twice.
    EXPECT_GE(nOtherTicks, 2);
    EXPECT_TRUE(::KillTimer(wnd, 42));
    // A second kill of the same id fails, since the timer is already gone.
    EXPECT_FALSE(::KillTimer(wnd, 42));
    size_t nAfterKill = vecTicks.size();
    int nOtherBefore = nOtherTicks;
    // Four more ticks of timer 43 show time passed; whether they came is not asserted, only that
    // timer 42 added none meanwhile.
    UITest::PumpUntil([&] { return nOtherTicks >= nOtherBefore + 4; }, 5000);
    EXPECT_EQ(vecTicks.size(), nAfterKill);
    ::DestroyWindow(wnd);
}

TEST_F(WindowSystemTest, PressOnTheCaptionDragsTheWindowAndElsewhereDoesNot) {
    // Hit test: the lower half is caption.
    struct CCaptionWindow : CTestWindow {
        using CTestWindow::CTestWindow;
        // Answers WM_NCHITTEST itself and hands every other message to CTestWindow.
        LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
            if (uMsg == WM_NCHITTEST) {
                // The hit test's lParam holds screen coordinates; they are turned into client ones
                // before comparing.
                POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ::ScreenToClient(m_hWnd, &pt);
                // Client y 100 and below answers caption, so a press there drags the window.
                return pt.y >= 100 ? HTCAPTION : HTCLIENT;
            }
            return CTestWindow::HandleMessage(uMsg, wParam, lParam);
        }
    };
    CCaptionWindow drag(kPlainLayout);
    ASSERT_NE(drag.CreateAt(200, 150, 300, 200), nullptr);
    UITest::PumpPending();
    // A press at client (150, 150), inside the caption part, moved by (120, -60) takes the window
    // from (200, 150) to (320, 90) with its width unchanged.
    UITest::Drag(drag, 150, 150, 120, -60);
    RECT rc;
    ::GetWindowRect(drag, &rc);
    EXPECT_EQ(rc.left, 320);
    EXPECT_EQ(rc.top, 90);
    EXPECT_EQ(rc.right - rc.left, 300);
    // A press at client y 50 is client area, so this drag leaves the window where the last one put
    // it.
    UITest::Drag(drag, 150, 50, 50, 50);
    ::GetWindowRect(drag, &rc);
    EXPECT_EQ(rc.left, 320);
    EXPECT_EQ(rc.top, 90);
    ::DestroyWindow(drag);
}

// A ready-made window drags by its caption band only, half-open on every side, and
// not where an interactive control lies in the band.
TEST_F(WindowSystemTest, ReadyMadeWindowDragsByItsCaptionBandOutsideItsControls) {
    // A WindowImplBase window whose skin sets its caption band with the caption attribute and
    // places closebtn inside it.
    class CBandWindow : public WindowImplBase {
    protected:
        CDuiString GetSkinFile() override {
            return L"<Window caption=\"10,20,10,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
                   L"<HorizontalLayout height=\"100\"><Control width=\"100\"/><Button "
                   L"name=\"closebtn\" width=\"40\"/><Control/></HorizontalLayout><Control/>"
                   L"</VerticalLayout></Window>";
        }
        LPCTSTR GetWindowClassName() const override { return L"BandWindow"; }
    };
    CBandWindow wnd;
    // Created by the base class from its skin, not through CTestWindow.
    ASSERT_NE(wnd.Create(nullptr, L"band", UI_WNDSTYLE_DIALOG, 0, 50, 50, 300, 200), nullptr);
    UITest::PumpPending();
    struct TCase {
        int x, y;
        LRESULT nWant;
    };
    // Client 300 x 200; band x from 10 up to 290, y from 20 up to 60; the close
    // button covers x 100 to 140.
    const TCase cases[] = {
        {10, 30, HTCAPTION},  {9, 30, HTCLIENT},   {50, 20, HTCAPTION}, {50, 19, HTCLIENT},
        {50, 59, HTCAPTION},  {50, 60, HTCLIENT},  {99, 30, HTCAPTION}, {120, 30, HTCLIENT},
        {289, 30, HTCAPTION}, {290, 30, HTCLIENT}, {50, 150, HTCLIENT},
    };
    // Each point is turned from client into screen coordinates, since WM_NCHITTEST carries screen
    // ones, and the answer comes from the window's own handling.
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        POINT pt{c.x, c.y};
        ::ClientToScreen(wnd.GetHWND(), &pt);
        EXPECT_EQ(::SendMessageW(wnd.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), c.nWant);
    }
    ::DestroyWindow(wnd.GetHWND());
}

TEST_F(WindowSystemTest, MaximiseMinimiseAndRestoreFollowTheStates) {
    CTestWindow wnd(kPlainLayout);
    ASSERT_NE(wnd.CreateAt(40, 30, 300, 200), nullptr);
    std::vector<WPARAM> vecSizeKinds;
    // Records each WM_SIZE kind and returns false so the message still gets its normal handling.
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM wParam, LPARAM) {
        if (uMsg == WM_SIZE) vecSizeKinds.push_back(wParam);
        return false;
    };
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // The work area of the window's monitor, or of the primary one; a maximised window must fill
    // it exactly.
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    ::SendMessageW(wnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(::IsZoomed(wnd));
    RECT rc;
    ::GetWindowRect(wnd, &rc);
    EXPECT_EQ(rc.left, mi.rcWork.left);
    EXPECT_EQ(rc.top, mi.rcWork.top);
    EXPECT_EQ(rc.right, mi.rcWork.right);
    EXPECT_EQ(rc.bottom, mi.rcWork.bottom);
    ::SendMessageW(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(::IsZoomed(wnd));
    ::GetWindowRect(wnd, &rc);
    // Restore returns to the created rectangle: 40 + 300 = 340 wide edge and 30 + 200 = 230
    // bottom.
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right, 340);
    EXPECT_EQ(rc.bottom, 230);
    ::SendMessageW(wnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(wnd));
    ::SendMessageW(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(::IsIconic(wnd));
    // At least three size changes must have been reported, among them one maximised and one
    // minimised.
    ASSERT_GE(vecSizeKinds.size(), 3u);
    EXPECT_NE(std::find(vecSizeKinds.begin(), vecSizeKinds.end(), SIZE_MAXIMIZED),
              vecSizeKinds.end());
    EXPECT_NE(std::find(vecSizeKinds.begin(), vecSizeKinds.end(), SIZE_MINIMIZED),
              vecSizeKinds.end());
    ::DestroyWindow(wnd);
}

}  // namespace
