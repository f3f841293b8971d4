// Toolkit speed, each figure beside a peer measured in the same run, on whichever
// target it is built for (a plain timing program: Google Benchmark has no Windows
// build here):
//  - a full repaint of the 650 x 520 gallery window (images and text), against a
//    plain fill of a canvas of the same size (the floor of any repaint); the same
//    window at an explicit 2x scale (1300 x 1040 screen pixels) after the other
//    figures;
//  - a frame of the slideshow's transition: the same repaint with a 650 x 300 stage
//    that draws the effect's frame over it as the slideshow's stage does (copy,
//    premultiply, its background colour, the frame blended through the canvas);
//  - the latency of PostMessageW from a worker thread to the window's handler,
//    against a condition-variable hand-off between the same two threads.
// Runs without a display on Linux unless SDL_VIDEODRIVER says otherwise; on Windows
// the windows are real ones on the desktop of the run.
//
//   bench_toolkit [seconds]      time spent on each repaint figure, default 1
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <time.h>
#endif

#include "../../tests/toolkit/GalleryWindow.h"
#include "toolkit/Canvas.h"
#include "toolkit/Container.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHandOffRounds = 2000;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Processor time of this process, in seconds.
double ProcessorSeconds() {
#ifdef _WIN32
    FILETIME ftCreation, ftExit, ftKernel, ftUser;
    if (!::GetProcessTimes(::GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        return 0;
    auto seconds = [](const FILETIME& ft) {
        return ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) * 1e-7;
    };
    return seconds(ftKernel) + seconds(ftUser);
#else
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
}

constexpr int kStageWidth = 650;
constexpr int kStageHeight = 300;

// The slideshow's stage during a transition: every paint takes the effect's frame
// (straight alpha), premultiplies a copy and blends it over its background.
class CStageUI : public CControlUI {
public:
    CStageUI() : m_vecFrame(static_cast<size_t>(kStageWidth) * kStageHeight * 4) {
        for (size_t i = 0; i < m_vecFrame.size(); i += 4) {
            const size_t p = i / 4;
            m_vecFrame[i] = static_cast<uint8_t>(p % kStageWidth * 255 / kStageWidth);
            m_vecFrame[i + 1] = static_cast<uint8_t>(p / kStageWidth * 255 / kStageHeight);
            m_vecFrame[i + 2] = 160;
            // A wipe part-way: the left part shown, an edge of partial alpha.
            const size_t x = p % kStageWidth;
            m_vecFrame[i + 3] = x < 300 ? 255 : (x < 340 ? static_cast<uint8_t>((340 - x) * 6) : 0);
        }
        m_hMemDC = CreateCompatibleDC(nullptr);
        m_hBitmap = CreateBitmap32(kStageWidth, kStageHeight, reinterpret_cast<void**>(&m_pBits));
        if (m_hMemDC && m_hBitmap) m_hOld = SelectObject(m_hMemDC, m_hBitmap);
        SetBkColor(0xFF101418);
    }
    ~CStageUI() override {
        if (m_hMemDC) {
            if (m_hOld) SelectObject(m_hMemDC, m_hOld);
            DeleteDC(m_hMemDC);
        }
        if (m_hBitmap) DeleteObject(m_hBitmap);
    }
    bool Ready() const { return m_hMemDC && m_hBitmap && m_pBits; }

    void DoPaint(HDC hDC, const RECT& /*rcPaint*/) override {
        if (!Ready()) return;
        std::memcpy(m_pBits, m_vecFrame.data(), m_vecFrame.size());
        PremultiplyPixels(m_pBits, m_vecFrame.size() / 4);
        PaintBkColor(hDC);
        const RECT& rc = GetPos();
        AlphaBlendCanvas(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hMemDC, 0,
                         0, kStageWidth, kStageHeight, 255);
    }

private:
    std::vector<uint8_t> m_vecFrame;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    uint8_t* m_pBits = nullptr;
};

struct TRepaint {
    double dWallMs = 0;       // median
    double dProcessorMs = 0;  // mean processor time per repaint
    size_t nRounds = 0;
};

// Repaints the whole window again and again for about dSeconds (at least 20 times).
TRepaint TimeRepaints(rwtest::CTestWindow& wnd, double dSeconds) {
    std::vector<double> vecMs;
    const double dCpuStart = ProcessorSeconds();
    const auto tpEnd = Clock::now() + std::chrono::duration<double>(dSeconds);
    while (vecMs.size() < 20 || Clock::now() < tpEnd) {
        const auto tp = Clock::now();
        ::InvalidateRect(wnd, nullptr, FALSE);
        wnd.m_pm.NeedUpdate();
        ::UpdateWindow(wnd);
        vecMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tp).count());
    }
    TRepaint r;
    r.nRounds = vecMs.size();
    r.dWallMs = Median(vecMs);
    r.dProcessorMs = 1e3 * (ProcessorSeconds() - dCpuStart) / static_cast<double>(vecMs.size());
    return r;
}

// The floor of any repaint: one opaque fill of a canvas of the window's size.
double TimePlainFillMs(double dSeconds) {
    std::vector<uint8_t> vecPixels(650 * 520 * 4);
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vecPixels.data(), 650, 520, 650 * 4, 1);
    if (!pCanvas) return 0;
    std::vector<double> vecMs;
    const auto tpEnd = Clock::now() + std::chrono::duration<double>(dSeconds);
    while (vecMs.size() < 20 || Clock::now() < tpEnd) {
        const auto tp = Clock::now();
        pCanvas->FillRect(TRectF{0, 0, 650, 520}, 0xFFFFFFFF);
        pCanvas->Flush();
        vecMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tp).count());
    }
    return Median(vecMs);
}

// One worker posts a stamped message when told; the UI thread's loop handles it.
double TimePostMessageUs(rwtest::CTestWindow& wnd) {
    constexpr UINT kStamp = WM_USER + 77;
    std::atomic<int> nGo{0};
    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nStamp{0};
    HWND hWnd = wnd;
    std::thread worker([&] {
        int nSeen = 0;
        while (!bStop) {
            const int n = nGo.load();
            if (n == nSeen) {
                std::this_thread::yield();
                continue;
            }
            nSeen = n;
            nStamp = Clock::now().time_since_epoch().count();
            ::PostMessageW(hWnd, kStamp, 0, 0);
        }
    });
    std::vector<double> vecUs;
    bool bGot = false;
    wnd.m_fnOnMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg != kStamp) return false;
        const auto d = Clock::duration(Clock::now().time_since_epoch().count() - nStamp.load());
        vecUs.push_back(std::chrono::duration<double, std::micro>(d).count());
        bGot = true;
        return true;
    };
    for (int i = 0; i < kHandOffRounds; ++i) {
        bGot = false;
        ++nGo;
        MSG msg;
        while (!bGot && ::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    }
    bStop = true;
    worker.join();
    wnd.m_fnOnMessage = nullptr;
    return Median(vecUs);
}

double TimeCondVarUs() {
    std::mutex mtx;
    std::condition_variable cv;
    bool bReady = false;        // guarded by mtx
    Clock::time_point tpStamp;  // guarded by mtx
    std::atomic<int> nGo{0};
    std::atomic<bool> bStop{false};
    std::thread worker([&] {
        int nSeen = 0;
        while (!bStop) {
            const int n = nGo.load();
            if (n == nSeen) {
                std::this_thread::yield();
                continue;
            }
            nSeen = n;
            {
                std::lock_guard<std::mutex> lock(mtx);
                tpStamp = Clock::now();
                bReady = true;
            }
            cv.notify_one();
        }
    });
    std::vector<double> vecUs;
    for (int i = 0; i < kHandOffRounds; ++i) {
        ++nGo;
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [&] { return bReady; });
        bReady = false;
        vecUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tpStamp).count());
    }
    bStop = true;
    worker.join();
    return Median(vecUs);
}

}  // namespace

int main(int argc, char** argv) {
    const double dSeconds = argc > 1 ? std::clamp(std::atof(argv[1]), 0.01, 60.0) : 1.0;
    rwtest::UseOffscreenDisplay();
    std::filesystem::path dir = rwtest::MakeGalleryFolder("bench");
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    int nResult = 0;
    {
        rwtest::CTestWindow gallery(L"Gallery.xml");
        if (!gallery.CreateAt(100, 100, 650, 520)) {
            std::fprintf(stderr, "bench_toolkit: cannot create the gallery window\n");
            std::filesystem::remove_all(dir);
            return 1;
        }
        UITest::PumpPending();
        TimeRepaints(gallery, 0.05);  // warm: fonts, glyphs, pictures
        const TRepaint repaint = TimeRepaints(gallery, dSeconds);
        const double dFillMs = TimePlainFillMs(dSeconds);
        // The same window with the stage showing a transition frame over its middle.
        TRepaint frame;
        auto* pStage = new CStageUI;
        auto* pRoot = dynamic_cast<CContainerUI*>(gallery.m_pm.GetRoot());
        if (pStage->Ready() && pRoot) {
            pStage->SetFloat(true);
            pStage->SetFixedXY(SIZE{0, 110});
            pStage->SetFixedWidth(kStageWidth);
            pStage->SetFixedHeight(kStageHeight);
            pRoot->Add(pStage);
            TimeRepaints(gallery, 0.05);
            frame = TimeRepaints(gallery, dSeconds);
            pRoot->Remove(pStage);
        } else {
            delete pStage;
            std::fprintf(stderr, "bench_toolkit: cannot make the transition stage\n");
            nResult = 1;
        }
        const double dPostUs = TimePostMessageUs(gallery);
        const double dCondVarUs = TimeCondVarUs();
        ::DestroyWindow(gallery);
        UITest::PumpPending();

        // The gallery again at 2x: four times the pixels, the same layout. Last,
        // because the display scale is the process's.
        SetDisplayScale(2.0);
        TRepaint repaint2x;
        double dScale2x = 0;  // the scale the window took, from its pixels
        rwtest::CTestWindow gallery2x(L"Gallery.xml");
        if (gallery2x.CreateAt(100, 100, 650, 520)) {
            UITest::PumpPending();
            dScale2x = UITest::CaptureWindow(gallery2x).nWidth / 650.0;
            TimeRepaints(gallery2x, 0.05);
            repaint2x = TimeRepaints(gallery2x, dSeconds);
            ::DestroyWindow(gallery2x);
            UITest::PumpPending();
        } else {
            std::fprintf(stderr, "bench_toolkit: cannot create the 2x gallery window\n");
            nResult = 1;
        }
        SetDisplayScale(1.0);

        std::printf(
            "full repaint 650x520: median %.2f ms wall, %.2f ms processor over %zu repaints "
            "(target under 8 ms); %.1f x a plain fill (%.3f ms)\n",
            repaint.dWallMs, repaint.dProcessorMs, repaint.nRounds,
            dFillMs > 0 ? repaint.dWallMs / dFillMs : 0.0, dFillMs);
        std::printf(
            "transition frame (the repaint with a 650x300 stage blending the effect's frame): "
            "median %.2f ms wall, %.2f ms processor over %zu frames (frame budget 8-16 ms)\n",
            frame.dWallMs, frame.dProcessorMs, frame.nRounds);
        std::printf(
            "PostMessageW worker -> handler: median %.1f us (target under 2000 us); %.2f x a "
            "condition variable hand-off (%.1f us)\n",
            dPostUs, dCondVarUs > 0 ? dPostUs / dCondVarUs : 0.0, dCondVarUs);
        std::printf(
            "full repaint at 2x (1300x1040 screen pixels): median %.2f ms wall, %.2f ms "
            "processor over %zu repaints\n",
            repaint2x.dWallMs, repaint2x.dProcessorMs, repaint2x.nRounds);
        // The explicit scale holds for the window on both targets: another one means
        // the figure is not the 2x one.
        if (dScale2x != 2.0) {
            std::fprintf(stderr, "bench_toolkit: the 2x window painted at %.2fx\n", dScale2x);
            nResult = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return nResult;
}
