// The toolkit's windows on Win32, with the system's real message queue: posting from
// another thread, sending, timers, nested loops and quit, modal dialogs and their
// owners, the keyboard's system close, caption dragging, the layered picture and the
// display scale. Runs under Wine; the cases that need an X display (dragging, reading
// the screen) skip under Wine's null driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Win32Dpi.h"
#include "toolkit/Canvas.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Window.h"

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

namespace {

// A window whose messages go to a handler the test sets; unhandled ones get the
// toolkit's default processing.
class CTestWnd : public CWindowWnd {
public:
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> m_fnHandler;
    std::vector<UINT> m_vecSeen;

protected:
    LPCTSTR GetWindowClassName() const override { return L"Win32TestWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        m_vecSeen.push_back(uMsg);
        LRESULT lRes = 0;
        if (m_fnHandler && m_fnHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};

constexpr UINT WM_TEST = WM_APP + 1;
constexpr UINT_PTR WATCHDOG_TIMER = 0xDEAD;

// Runs the thread's loop until the handler posts a quit or the bound passes (a
// watchdog timer quits with -1). Returns the quit code.
int RunLoop(HWND hWnd, UINT nBoundMs = 5000) {
    ::SetTimer(hWnd, WATCHDOG_TIMER, nBoundMs, nullptr);
    MSG msg;
    int nCode = -2;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER && msg.wParam == WATCHDOG_TIMER) ::PostQuitMessage(-1);
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    nCode = static_cast<int>(msg.wParam);
    ::KillTimer(hWnd, WATCHDOG_TIMER);
    return nCode;
}

// True when the windows are on an X display (Xvfb), not on Wine's null driver.
bool HasRealDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

// Shows the window with an opaque picture of one colour (straight through
// UpdateLayeredWindow, without the toolkit's painting), so that it takes the mouse.
void ShowSolid(HWND hWnd, uint32_t nBgra) {
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    ASSERT_NE(hBitmap, nullptr);
    std::fill_n(static_cast<uint32_t*>(pBits), static_cast<size_t>(w) * h, nBgra);
    HDC hMem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    POINT ptDest{rc.left, rc.top};
    POINT ptSource{0, 0};
    SIZE size{w, h};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(::UpdateLayeredWindow(hWnd, nullptr, &ptDest, &size, hMem, &ptSource, 0, &blend,
                                      ULW_ALPHA));
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(hBitmap);
}

// Pumps until the condition holds or the bound passes.
bool PumpUntil(const std::function<bool()>& fnDone, int nBoundMs = 5000) {
    auto tpEnd = Clock::now() + std::chrono::milliseconds(nBoundMs);
    while (!fnDone()) {
        if (Clock::now() > tpEnd) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Runs a Linux program of the host (Wine starts host executables) and waits for it,
// 10 s at most.
int RunHost(const std::wstring& strCommandLine) {
    return rwtest::RunCommandLine(strCommandLine, 10000);
}

}  // namespace

TEST(Win32Window, CreationKeepsClassUserDataAndMakesALayeredPopup) {
    CTestWnd wnd;
    HWND hWnd =
        wnd.Create(nullptr, L"Title", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 10, 20, 200, 100);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(wnd.GetHWND(), hWnd);
    EXPECT_EQ(::GetClassNameString(hWnd), L"Win32TestWnd");
    EXPECT_EQ(::GetWindowUserData(hWnd), static_cast<CWindowWnd*>(&wnd));
    EXPECT_EQ(::GetWindowTextString(hWnd), L"Title");
    LONG_PTR nStyle = ::GetWindowLongPtrW(hWnd, GWL_STYLE);
    EXPECT_TRUE(nStyle & WS_POPUP);
    EXPECT_FALSE(nStyle & WS_DLGFRAME) << "borderless: the toolkit draws the caption";
    EXPECT_TRUE(::GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // WM_CREATE is the first message the window object sees, as on Linux.
    ASSERT_FALSE(wnd.m_vecSeen.empty());
    EXPECT_EQ(wnd.m_vecSeen.front(), static_cast<UINT>(WM_CREATE));
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.right - rc.left, ToScreenPixels(200));
    // Windows of other classes, and handles that are gone, have no toolkit data.
    EXPECT_EQ(::GetClassNameString(::GetDesktopWindow()), L"");
    EXPECT_EQ(::GetWindowUserData(::GetDesktopWindow()), nullptr);
    ::DestroyWindow(hWnd);
    EXPECT_EQ(wnd.GetHWND(), nullptr);
    EXPECT_EQ(::GetWindowUserData(hWnd), nullptr);
    EXPECT_EQ(::GetClassNameString(hWnd), L"");
}

TEST(Win32Window, CreateAnsweringMinusOneGivesNoWindow) {
    CTestWnd wnd;
    wnd.m_fnHandler = [](UINT uMsg, WPARAM, LPARAM, LRESULT& lRes) {
        if (uMsg != WM_CREATE) return false;
        lRes = -1;
        return true;
    };
    EXPECT_EQ(wnd.Create(nullptr, L"refused", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
    EXPECT_EQ(wnd.GetHWND(), nullptr);
}

TEST(Win32Window, PostFromAnotherThreadWakesTheLoopAtOnce) {
    CTestWnd wnd;
    HWND hWnd = wnd.Create(nullptr, L"post", WS_POPUP, 0, 0, 0, 50, 50);
    ASSERT_NE(hWnd, nullptr);
    std::atomic<long long> nPostedAt{0};
    long long nReceivedAt = 0;
    wnd.m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, LRESULT&) {
        if (uMsg != WM_TEST) return false;
        nReceivedAt = Clock::now().time_since_epoch().count();
        ::PostQuitMessage(static_cast<int>(wParam));
        return true;
    };
    // The worker posts while the loop sleeps in GetMessageW with nothing else due.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        nPostedAt = Clock::now().time_since_epoch().count();
        EXPECT_TRUE(::PostMessageW(hWnd, WM_TEST, 42, 0));
    });
    int nCode = RunLoop(hWnd);
    worker.join();
    ASSERT_EQ(nCode, 42) << "the post never arrived";
    auto nLatency = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::duration(nReceivedAt - nPostedAt.load()));
    EXPECT_LT(nLatency.count(), 250) << "GetMessageW slept past the post";
    ::DestroyWindow(hWnd);
    // A post to a window that is gone fails instead of reaching anything.
    EXPECT_FALSE(::PostMessageW(hWnd, WM_TEST, 0, 0));
}

TEST(Win32Window, SendRunsTheProcedureOnTheWindowsThread) {
    CTestWnd wnd;
    HWND hWnd = wnd.Create(nullptr, L"send", WS_POPUP, 0, 0, 0, 50, 50);
    ASSERT_NE(hWnd, nullptr);
    DWORD nUiThread = ::GetCurrentThreadId();
    std::vector<DWORD> vecThreads;
    wnd.m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lRes) {
        if (uMsg != WM_TEST) return false;
        vecThreads.push_back(::GetCurrentThreadId());
        lRes = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    EXPECT_EQ(::SendMessageW(hWnd, WM_TEST, 21, 0), 42);
    // From a worker the call waits until the window's thread has handled it.
    LRESULT lFromWorker = 0;
    std::thread worker([&] {
        lFromWorker = ::SendMessageW(hWnd, WM_TEST, 50, 0);
        ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    });
    wnd.m_fnHandler = [&, fnOld = wnd.m_fnHandler](UINT uMsg, WPARAM wParam, LPARAM lParam,
                                                   LRESULT& lRes) {
        if (uMsg == WM_DESTROY) ::PostQuitMessage(7);
        return fnOld(uMsg, wParam, lParam, lRes);
    };
    EXPECT_EQ(RunLoop(hWnd), 7);
    worker.join();
    EXPECT_EQ(lFromWorker, 100);
    ASSERT_EQ(vecThreads.size(), 2u);
    EXPECT_EQ(vecThreads[0], nUiThread);
    EXPECT_EQ(vecThreads[1], nUiThread);
}

TEST(Win32Window, TimersTickUntilKilled) {
    CTestWnd wnd;
    HWND hWnd = wnd.Create(nullptr, L"timer", WS_POPUP, 0, 0, 0, 50, 50);
    ASSERT_NE(hWnd, nullptr);
    int nTicks = 0;
    int nTicksAfterKill = 0;
    bool bKilled = false;
    wnd.m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, LRESULT&) {
        if (uMsg != WM_TIMER) return false;
        if (wParam == 1) {
            if (bKilled) ++nTicksAfterKill;
            if (++nTicks == 3) {
                EXPECT_TRUE(::KillTimer(hWnd, 1));
                bKilled = true;
                // Quit only after the killed timer would have ticked several times more.
                ::SetTimer(hWnd, 2, 150, nullptr);
            }
        } else if (wParam == 2) {
            ::PostQuitMessage(3);
        }
        return true;
    };
    ASSERT_EQ(::SetTimer(hWnd, 1, 15, nullptr), 1u);
    EXPECT_EQ(RunLoop(hWnd), 3);
    EXPECT_EQ(nTicks, 3);
    EXPECT_EQ(nTicksAfterKill, 0);
    EXPECT_FALSE(::KillTimer(hWnd, 1)) << "a timer is killed once";
    ::DestroyWindow(hWnd);
}

// Every way out of a modal dialog gives the owner back, enabled and active.
TEST(Win32Window, ModalLoopDisablesTheOwnerAndGivesItBackOnEveryWayOut) {
    enum class EWayOut { Close, Destroy, AltF4, Quit };
    struct TCase {
        const char* pszName;
        EWayOut eWay;
        UINT nResult;
    };
    const TCase cases[] = {
        {"Close", EWayOut::Close, 5},
        {"DestroyWindow", EWayOut::Destroy, 0},
        {"Alt+F4", EWayOut::AltF4, 0},
        {"PostQuitMessage", EWayOut::Quit, 0},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.pszName);
        CTestWnd owner;
        HWND hOwner = owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 300, 200);
        ASSERT_NE(hOwner, nullptr);
        owner.ShowWindow(true);
        CTestWnd dialog;
        HWND hDialog = dialog.Create(hOwner, L"dialog", WS_POPUP, 0, 20, 20, 150, 100);
        ASSERT_NE(hDialog, nullptr);
        EXPECT_EQ(::GetWindow(hDialog, GW_OWNER), hOwner);
        bool bOwnerDisabledInside = false;
        HWND hBlocking = nullptr;
        bool bWatchdog = false;
        dialog.m_fnHandler = [&](UINT uMsg, WPARAM wParam, LPARAM, LRESULT&) {
            if (uMsg == WM_TIMER && wParam == WATCHDOG_TIMER) {
                bWatchdog = true;
                ::DestroyWindow(hDialog);
                return true;
            }
            if (uMsg != WM_TEST) return false;
            bOwnerDisabledInside = !::IsWindowEnabled(hOwner);
            hBlocking = ::GetModalOwnedWindow(hOwner);
            switch (tc.eWay) {
                case EWayOut::Close:
                    dialog.Close(tc.nResult);
                    break;
                case EWayOut::Destroy:
                    ::DestroyWindow(hDialog);
                    break;
                case EWayOut::AltF4:
                    // As the keyboard delivers it: Alt held (context bit 29).
                    ::PostMessageW(hDialog, WM_SYSKEYDOWN, VK_F4, (1 << 29) | 1);
                    break;
                case EWayOut::Quit:
                    ::PostQuitMessage(9);
                    break;
            }
            return true;
        };
        ::PostMessageW(hDialog, WM_TEST, 0, 0);
        // A watchdog: a dialog that never ends fails the case instead of hanging it.
        ::SetTimer(hDialog, WATCHDOG_TIMER, 5000, nullptr);
        UINT nResult = dialog.ShowModal();
        EXPECT_FALSE(bWatchdog) << "the dialog did not end";
        EXPECT_TRUE(bOwnerDisabledInside);
        EXPECT_EQ(hBlocking, hDialog);
        EXPECT_FALSE(::IsWindow(hDialog));
        EXPECT_TRUE(::IsWindowEnabled(hOwner));
        EXPECT_EQ(nResult, tc.nResult);
        EXPECT_EQ(::GetModalOwnedWindow(hOwner), nullptr);
        MSG msg;
        bool bQuitPassedOn = false;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                bQuitPassedOn = true;
                EXPECT_EQ(msg.wParam, 9u);
                break;
            }
            // A paint stays queued until it is handled.
            ::DispatchMessageW(&msg);
        }
        EXPECT_EQ(bQuitPassedOn, tc.eWay == EWayOut::Quit) << "only a quit reaches the outer loop";
        ::DestroyWindow(hOwner);
    }
}

TEST(Win32Window, ModalOwnedWindowIsFoundDownTheChainOfDialogs) {
    CTestWnd owner;
    HWND hOwner = owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 300, 200);
    CTestWnd first;
    HWND hFirst = first.Create(hOwner, L"first", WS_POPUP, 0, 0, 0, 200, 100);
    CTestWnd second;
    HWND hSecond = second.Create(hFirst, L"second", WS_POPUP, 0, 0, 0, 100, 50);
    ASSERT_TRUE(hOwner && hFirst && hSecond);
    EXPECT_EQ(::GetModalOwnedWindow(hOwner), nullptr) << "hidden dialogs block nothing";
    owner.ShowWindow(true);
    first.ShowWindow(true);
    EXPECT_EQ(::GetModalOwnedWindow(hOwner), hFirst);
    EXPECT_TRUE(::SetWindowModal(hFirst, TRUE));
    EXPECT_FALSE(::SetWindowModal(hOwner, TRUE)) << "a window without owner is no dialog";
    // The first dialog, disabled by a dialog of its own, hands on to that one.
    second.ShowWindow(true);
    ::EnableWindow(hFirst, FALSE);
    EXPECT_EQ(::GetModalOwnedWindow(hOwner), hSecond);
    ::DestroyWindow(hOwner);
    EXPECT_FALSE(::IsWindow(hSecond)) << "owned windows go with their owner";
}

TEST(Win32Window, CaptionPressDragsTheWindow) {
    if (!HasRealDisplay()) GTEST_SKIP() << "needs an X display (Xvfb) for the pointer";
    CTestWnd wnd;
    wnd.m_fnHandler = [](UINT uMsg, WPARAM, LPARAM lParam, LRESULT& lRes) {
        if (uMsg != WM_NCHITTEST) return false;
        lRes = HTCAPTION;
        return true;
    };
    HWND hWnd = wnd.Create(nullptr, L"drag", WS_POPUP, 0, 100, 100, 200, 120);
    ASSERT_NE(hWnd, nullptr);
    ::ShowWindow(hWnd, SW_SHOW);
    ShowSolid(hWnd, 0xFF3366CC);
    RECT rcBefore;
    ::GetWindowRect(hWnd, &rcBefore);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(hWnd) != FALSE; }));
    // The host's xdotool presses in the window, moves by (80, 60) and lets go, while
    // this thread keeps the window's messages flowing.
    int nX = rcBefore.left + 50;
    int nY = rcBefore.top + 20;
    std::atomic<int> nRc{-100};
    std::thread input([&] {
        std::wstring strCommand =
            L"/usr/bin/xdotool mousemove " + std::to_wstring(nX) + L" " + std::to_wstring(nY) +
            L" sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_wstring(nX + 40) + L" " +
            std::to_wstring(nY + 30) + L" sleep 0.2 mousemove " + std::to_wstring(nX + 80) + L" " +
            std::to_wstring(nY + 60) + L" sleep 0.2 mouseup 1";
        nRc = RunHost(strCommand);
    });
    bool bMoved = PumpUntil([&] {
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        return nRc != -100 && rc.left == rcBefore.left + 80 && rc.top == rcBefore.top + 60;
    });
    input.join();
    // Wine does not hand on a host program's exit code reliably: only a failed start
    // is told apart.
    ASSERT_NE(nRc.load(), -1) << "xdotool could not be started";
    RECT rcAfter;
    ::GetWindowRect(hWnd, &rcAfter);
    EXPECT_TRUE(bMoved) << "window at " << rcAfter.left << "," << rcAfter.top << ", was at "
                        << rcBefore.left << "," << rcBefore.top;
    ::DestroyWindow(hWnd);
}

// The toolkit's painting: the canvas of BeginWindowPaint draws into the window's
// picture, and what lies outside the window's region is transparent.
TEST(Win32Window, PaintShowsThePictureWithTransparentCorners) {
    CTestWnd wnd;
    std::vector<uint8_t> vecPainted;
    int nPaints = 0;
    wnd.m_fnHandler = [&](UINT uMsg, WPARAM, LPARAM, LRESULT&) {
        if (uMsg != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC hDC = ::BeginWindowPaint(wnd.GetHWND(), &ps);
        EXPECT_NE(hDC, nullptr);
        if (!hDC) return true;
        ICanvas* pCanvas = GetDCCanvas(hDC);
        EXPECT_NE(pCanvas, nullptr);
        if (pCanvas) {
            EXPECT_EQ(ps.rcPaint.right, 120);
            EXPECT_EQ(ps.rcPaint.bottom, 80);
            pCanvas->FillRect(ToRectF(ps.rcPaint), 0xFFCC3300);
            pCanvas->Flush();
        }
        EXPECT_TRUE(::EndWindowPaint(wnd.GetHWND(), &ps));
        ++nPaints;
        return true;
    };
    HWND hWnd = wnd.Create(nullptr, L"paint", WS_POPUP, 0, 300, 200, 120, 80);
    ASSERT_NE(hWnd, nullptr);
    int w = ToScreenPixels(120);
    int h = ToScreenPixels(80);
    // A round outline as the window's region, as the toolkit's chrome cuts it.
    ::SetWindowRgn(hWnd, ::CreateRoundRectRgn(0, 0, w + 1, h + 1, 24, 24), TRUE);
    ::ShowWindow(hWnd, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return nPaints > 0; })) << "no WM_PAINT";
    EXPECT_EQ(GetDCCanvas(nullptr), nullptr);
    if (!HasRealDisplay()) {
        ::DestroyWindow(hWnd);
        GTEST_SKIP() << "reading the screen back needs an X display (Xvfb)";
    }
    // Read the screen where the window is: the middle in the painted colour, the
    // corner (outside the outline) not.
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    HDC hScreen = ::GetDC(nullptr);
    COLORREF crMiddle = CLR_INVALID;
    COLORREF crCorner = CLR_INVALID;
    PumpUntil([&] {
        crMiddle = ::GetPixel(hScreen, rc.left + w / 2, rc.top + h / 2);
        crCorner = ::GetPixel(hScreen, rc.left + 1, rc.top + 1);
        return crMiddle == RGB(0xCC, 0x33, 0x00);
    });
    ::ReleaseDC(nullptr, hScreen);
    EXPECT_EQ(crMiddle, RGB(0xCC, 0x33, 0x00));
    EXPECT_NE(crCorner, RGB(0xCC, 0x33, 0x00)) << "the corner outside the outline was drawn";
    ::DestroyWindow(hWnd);
}

// The display scale in a process started while the prefix says 192 DPI: the system's
// DPI gives 2x unless the setting RW_SCALE asks for a scale explicitly, which wins (a
// malformed one means 1x, an empty one is none). The child is this program, told by
// the environment to run only the reporting case; it reports the scales, the window's
// size, its size in layout pixels (GetClientLayoutRect and WM_SIZE) and where a press
// at device pixel (101, 51) of the client area lands.
TEST(Win32Window, DisplayScaleFollowsTheSystemDpiUnlessSetExplicitly) {
    if (const char* pszOut = std::getenv("RW_WIN32_DPI_REPORT")) {
        CTestWnd wnd;
        POINT ptMouse{-1, -1};
        LPARAM lSize = 0;
        wnd.m_fnHandler = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT&) {
            if (uMsg == WM_LBUTTONDOWN) ptMouse = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (uMsg == WM_SIZE) lSize = lParam;
            return false;
        };
        HWND hWnd = wnd.Create(nullptr, L"dpi", WS_POPUP, 0, 0, 0, 200, 100);
        RECT rc{};
        ::GetWindowRect(hWnd, &rc);
        RECT rcLayout{};
        ::GetClientLayoutRect(hWnd, &rcLayout);
        ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 51));
        std::ofstream out(pszOut);
        out << GetDisplayScale() << " " << ::GetWindowDisplayScale(hWnd) << " "
            << rc.right - rc.left << " " << rc.bottom - rc.top << " " << rcLayout.right << " "
            << rcLayout.bottom << " " << GET_X_LPARAM(lSize) << " " << GET_Y_LPARAM(lSize) << " "
            << ptMouse.x << " " << ptMouse.y << "\n";
        ::DestroyWindow(hWnd);
        return;
    }
    struct TCase {
        const wchar_t* pszSetting;  // RW_SCALE; null: not set
        double dScale;
        int nWidth;  // the window's, device pixels (it is 200 x 100 layout pixels)
        int nHeight;
        POINT ptPress;  // layout pixels
    };
    const TCase cases[] = {
        {nullptr, 2.0, 400, 200, {50, 25}},   // the system's DPI
        {L"", 2.0, 400, 200, {50, 25}},       // an empty setting is none
        {L"1", 1.0, 200, 100, {101, 51}},     // explicit: wins over the system's DPI
        {L"1.5", 1.5, 300, 150, {67, 34}},    // (a device pixel falls in the layout pixel
        {L"large", 1.0, 200, 100, {101, 51}}  // that covers it); malformed: 1x
    };
    wchar_t szOld[64] = {};
    const bool bHadSetting = ::GetEnvironmentVariableW(L"RW_SCALE", szOld, 64) > 0;
    rwtest::CSystemDpi dpi(192);
    ASSERT_TRUE(dpi.IsSet());
    wchar_t szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    const std::wstring strReport =
        std::wstring(szTemp) + L"rw-dpi-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    for (const TCase& c : cases) {
        const std::string strCase =
            c.pszSetting ? std::string(c.pszSetting, c.pszSetting + wcslen(c.pszSetting))
                         : std::string("(none)");
        ::DeleteFileW(strReport.c_str());
        ::SetEnvironmentVariableW(L"RW_SCALE", c.pszSetting);
        ::SetEnvironmentVariableW(L"RW_WIN32_DPI_REPORT", strReport.c_str());
        const int nRc =
            rwtest::RunSelf(L"Win32Window.DisplayScaleFollowsTheSystemDpiUnlessSetExplicitly");
        ::SetEnvironmentVariableW(L"RW_WIN32_DPI_REPORT", nullptr);
        EXPECT_EQ(nRc, 0) << strCase;
        std::ifstream in(strReport.c_str());
        double dScale = 0;
        double dWindowScale = 0;
        int nValues[8] = {};
        EXPECT_TRUE(in >> dScale >> dWindowScale) << strCase << ": the child wrote no report";
        for (int& n : nValues) in >> n;
        in.close();
        EXPECT_EQ(dScale, c.dScale) << strCase;
        EXPECT_EQ(dWindowScale, c.dScale) << strCase;
        EXPECT_EQ(nValues[0], c.nWidth) << strCase;
        EXPECT_EQ(nValues[1], c.nHeight) << strCase;
        // The window procedure sees layout pixels.
        EXPECT_EQ(nValues[2], 200) << strCase << ": GetClientLayoutRect";
        EXPECT_EQ(nValues[3], 100) << strCase << ": GetClientLayoutRect";
        EXPECT_EQ(nValues[4], 200) << strCase << ": WM_SIZE";
        EXPECT_EQ(nValues[5], 100) << strCase << ": WM_SIZE";
        EXPECT_EQ(nValues[6], c.ptPress.x) << strCase << ": mouse point";
        EXPECT_EQ(nValues[7], c.ptPress.y) << strCase << ": mouse point";
    }
    ::DeleteFileW(strReport.c_str());
    ::SetEnvironmentVariableW(L"RW_SCALE", bHadSetting ? szOld : nullptr);
}

// A move to a monitor of another DPI: a window at the desktop's scale takes the place
// and size the system suggests, draws at the new scale and is painted again; a window
// at an explicit scale keeps its scale and its size. Either window object hears of
// the change.
TEST(Win32Window, DpiChangeIsFollowedUnlessTheScaleIsExplicit) {
    const double dOldScale = GetDisplayScale();
    const bool bOldExplicit = IsDisplayScaleExplicit();
    struct TCase {
        bool bExplicit;  // SetDisplayScale(1.5) before the window is made
        double dScale;   // after the change
        RECT rcWindow;   // after the change
    };
    const TCase cases[] = {
        {false, 3.0, RECT{40, 30, 40 + 300, 30 + 150}},
        {true, 1.5, RECT{15, 15, 165, 90}},  // where it was made: (10, 10), 100 x 50, at 1.5x
    };
    for (const TCase& c : cases) {
        if (c.bExplicit) SetDisplayScale(1.5);
        CTestWnd wnd;
        HWND hWnd = wnd.Create(nullptr, L"dpi change", WS_POPUP, 0, 10, 10, 100, 50);
        ASSERT_NE(hWnd, nullptr);
        // Shown (a hidden window has nothing to repaint) and painted.
        ::ShowWindow(hWnd, SW_SHOWNA);
        ::ValidateRect(hWnd, nullptr);
        const double dBefore = ::GetWindowDisplayScale(hWnd);
        RECT rcSuggested{40, 30, 40 + 300, 30 + 150};
        ::SendMessageW(hWnd, WM_DPICHANGED, MAKEWPARAM(288, 288),
                       reinterpret_cast<LPARAM>(&rcSuggested));
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc.left, c.rcWindow.left) << c.bExplicit;
        EXPECT_EQ(rc.top, c.rcWindow.top) << c.bExplicit;
        EXPECT_EQ(rc.right, c.rcWindow.right) << c.bExplicit;
        EXPECT_EQ(rc.bottom, c.rcWindow.bottom) << c.bExplicit;
        EXPECT_EQ(::GetWindowDisplayScale(hWnd), c.dScale) << c.bExplicit;
        if (!c.bExplicit) {
            EXPECT_NE(dBefore, 3.0);
            EXPECT_TRUE(::GetUpdateRect(hWnd, nullptr, FALSE)) << "no repaint after the change";
        }
        RECT rcLayout;
        ASSERT_TRUE(::GetClientLayoutRect(hWnd, &rcLayout));
        EXPECT_EQ(rcLayout.right, 100) << c.bExplicit;
        EXPECT_EQ(rcLayout.bottom, 50) << c.bExplicit;
        EXPECT_NE(std::find(wnd.m_vecSeen.begin(), wnd.m_vecSeen.end(), UINT{WM_DPICHANGED}),
                  wnd.m_vecSeen.end())
            << c.bExplicit;
        ::DestroyWindow(hWnd);
    }
    if (bOldExplicit)
        SetDisplayScale(dOldScale);
    else
        SetDesktopDisplayScale(dOldScale);
}

// Without an icon resource of the number, the pictures registered for it make the
// window's icons; a number with neither leaves the window without one.
TEST(Win32Window, IconFromRegisteredPicturesWithoutAResource) {
    // A 16 x 16 opaque PNG.
    static const uint8_t s_png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0xF3, 0xFF, 0x61, 0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78,
        0xDA, 0x63, 0x30, 0x4E, 0x3B, 0xF3, 0x9F, 0x12, 0xCC, 0x30, 0x6A, 0xC0, 0xA8, 0x01,
        0xA3, 0x06, 0x0C, 0x17, 0x03, 0x00, 0x07, 0xD6, 0x64, 0x1F, 0x47, 0x17, 0xD8, 0x12,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    wchar_t szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    std::wstring strPng =
        std::wstring(szTemp) + L"rw-icon-" + std::to_wstring(::GetCurrentProcessId()) + L".png";
    {
        std::ofstream out(strPng.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(s_png), sizeof(s_png));
    }
    ::RegisterIconResource(901, {L"C:\\no\\such\\icon.png", strPng});
    CTestWnd wnd;
    HWND hWnd = wnd.Create(nullptr, L"icon", WS_POPUP, 0, 0, 0, 100, 50);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(::SetWindowIconResource(hWnd, 902));
    EXPECT_EQ(::GetWindowIconResource(hWnd), 902u);
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_TRUE(::SetWindowIconResource(hWnd, 901));
    EXPECT_EQ(::GetWindowIconResource(hWnd), 901u);
    EXPECT_NE(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0), 0);
    ::DestroyWindow(hWnd);
    ::DeleteFileW(strPng.c_str());
}
