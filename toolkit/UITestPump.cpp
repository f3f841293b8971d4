// The test seam's message pumping and captured pixels, the same on both targets;
// only the wait for the next input is the target's own.
#include <chrono>

#include "toolkit/UITest.h"

#ifdef _WIN32
#include "toolkit/Win32.h"
#else
#include "toolkit/SdlBackend.h"
#include "toolkit/WindowSystem.h"
#endif

namespace DuiLib::UITest {

namespace {

void WaitForInput(int nMs) {
#ifdef _WIN32
    ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(nMs), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
#else
    Backend::WaitEvents(nMs);
#endif
}

}  // namespace

int PumpPending() {
    int nCount = 0;
    MSG msg;
    // Bounded, so a window that keeps invalidating itself cannot hold the test.
    while (nCount < 100000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::DispatchMessageW(&msg);
        ++nCount;
    }
    return nCount;
}

bool PumpUntil(const std::function<bool()>& fnDone, int nTimeoutMs) {
    auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        PumpPending();
        if (fnDone()) return true;
        if (std::chrono::steady_clock::now() >= tpEnd) return false;
        WaitForInput(2);
    }
}

uint32_t CCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return 0;
    return vecPixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)];
}

}  // namespace DuiLib::UITest
