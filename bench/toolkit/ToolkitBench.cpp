// Toolkit speed, each figure beside a peer measured in the same run:
//  - a full repaint of the 650 x 520 gallery window (images and text), against a
//    plain fill of a canvas of the same size (the floor of any repaint); the same
//    window on a 2x desktop (1300 x 1040 screen pixels) after the other figures;
//  - the latency of PostMessageW from a worker thread to the window's handler,
//    against a condition-variable hand-off between the same two threads.
// Runs without a display unless SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <thread>

#include "../../tests/toolkit/GalleryWindow.h"
#include "toolkit/Canvas.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

namespace {

rwtest::CTestWindow* g_pGallery = nullptr;
// Medians of each measurement, in microseconds, for the summary.
double g_dRepaintUs = 0;
double g_dRepaintCpuUs = 0;  // processor time per repaint
double g_dFillUs = 0;
double g_dPostUs = 0;
double g_dCondVarUs = 0;
double g_dRepaint2xUs = 0;
double g_dRepaint2xCpuUs = 0;

double Median(std::vector<double> v);

void BM_FullRepaintGallery(benchmark::State& state) {
    std::vector<double> vecUs;
    std::clock_t nCpuStart = std::clock();
    for (auto _ : state) {
        auto tp = Clock::now();
        ::InvalidateRect(*g_pGallery, nullptr, FALSE);
        g_pGallery->m_pm.NeedUpdate();
        ::UpdateWindow(*g_pGallery);
        vecUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tp).count());
    }
    g_dRepaintUs = Median(vecUs);
    g_dRepaintCpuUs = 1e6 * static_cast<double>(std::clock() - nCpuStart) / CLOCKS_PER_SEC /
                      static_cast<double>(std::max<size_t>(1, vecUs.size()));
    state.counters["median_ms"] = g_dRepaintUs / 1000;
}
BENCHMARK(BM_FullRepaintGallery)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PeerCanvasFill(benchmark::State& state) {
    std::vector<uint8_t> vecPixels(650 * 520 * 4);
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vecPixels.data(), 650, 520, 650 * 4, 1);
    std::vector<double> vecUs;
    for (auto _ : state) {
        auto tp = Clock::now();
        pCanvas->FillRect(TRectF{0, 0, 650, 520}, 0xFFFFFFFF);
        pCanvas->Flush();
        vecUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tp).count());
    }
    g_dFillUs = Median(vecUs);
    state.counters["median_ms"] = g_dFillUs / 1000;
}
BENCHMARK(BM_PeerCanvasFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One worker posts a stamped message when told; the UI thread's loop handles it.
void BM_PostMessageLatency(benchmark::State& state) {
    std::atomic<int> nGo{0};
    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nStamp{0};
    HWND hWnd = *g_pGallery;
    std::thread worker([&] {
        int nSeen = 0;
        while (!bStop) {
            int n = nGo.load();
            if (n == nSeen) {
                std::this_thread::yield();
                continue;
            }
            nSeen = n;
            nStamp = Clock::now().time_since_epoch().count();
            ::PostMessageW(hWnd, WM_USER + 77, 0, 0);
        }
    });
    std::vector<double> vecUs;
    bool bGot = false;
    g_pGallery->m_fnOnMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg != WM_USER + 77) return false;
        vecUs.push_back((Clock::now().time_since_epoch().count() - nStamp.load()) / 1000.0);
        bGot = true;
        return true;
    };
    for (auto _ : state) {
        bGot = false;
        ++nGo;
        MSG msg;
        while (!bGot && ::GetMessageW(&msg, nullptr, 0, 0)) ::DispatchMessageW(&msg);
    }
    bStop = true;
    worker.join();
    g_pGallery->m_fnOnMessage = nullptr;
    g_dPostUs = Median(vecUs);
    state.counters["median_us"] = g_dPostUs;
}
BENCHMARK(BM_PostMessageLatency)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PeerCondVarLatency(benchmark::State& state) {
    std::mutex mtx;
    std::condition_variable cv;
    bool bReady = false;  // guarded by mtx
    int64_t nStamp = 0;   // guarded by mtx
    std::atomic<int> nGo{0};
    std::atomic<bool> bStop{false};
    std::thread worker([&] {
        int nSeen = 0;
        while (!bStop) {
            int n = nGo.load();
            if (n == nSeen) {
                std::this_thread::yield();
                continue;
            }
            nSeen = n;
            {
                std::lock_guard<std::mutex> lock(mtx);
                nStamp = Clock::now().time_since_epoch().count();
                bReady = true;
            }
            cv.notify_one();
        }
    });
    std::vector<double> vecUs;
    for (auto _ : state) {
        ++nGo;
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [&] { return bReady; });
        bReady = false;
        vecUs.push_back((Clock::now().time_since_epoch().count() - nStamp) / 1000.0);
    }
    bStop = true;
    worker.join();
    g_dCondVarUs = Median(vecUs);
    state.counters["median_us"] = g_dCondVarUs;
}
BENCHMARK(BM_PeerCondVarLatency)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The gallery again at 2x: four times the pixels, the same layout. Last, because
// the display scale is the process's.
void BM_FullRepaintGallery2x(benchmark::State& state) {
    SetDisplayScale(2.0);
    rwtest::CTestWindow gallery(L"Gallery.xml");
    if (!gallery.CreateAt(100, 100, 650, 520)) {
        state.SkipWithError("cannot create the 2x gallery");
        return;
    }
    UITest::PumpPending();
    std::vector<double> vecUs;
    std::clock_t nCpuStart = std::clock();
    for (auto _ : state) {
        auto tp = Clock::now();
        ::InvalidateRect(gallery, nullptr, FALSE);
        gallery.m_pm.NeedUpdate();
        ::UpdateWindow(gallery);
        vecUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tp).count());
    }
    g_dRepaint2xUs = Median(vecUs);
    g_dRepaint2xCpuUs = 1e6 * static_cast<double>(std::clock() - nCpuStart) / CLOCKS_PER_SEC /
                        static_cast<double>(std::max<size_t>(1, vecUs.size()));
    state.counters["median_ms"] = g_dRepaint2xUs / 1000;
    ::DestroyWindow(gallery);
    UITest::PumpPending();
    SetDisplayScale(1.0);
}
BENCHMARK(BM_FullRepaintGallery2x)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    rwtest::UseOffscreenDisplay();
    std::filesystem::path dir = rwtest::MakeGalleryFolder("bench");
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    rwtest::CTestWindow gallery(L"Gallery.xml");
    if (!gallery.CreateAt(100, 100, 650, 520)) return 1;
    g_pGallery = &gallery;
    UITest::PumpPending();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nfull repaint 650x520: median %.2f ms wall, %.2f ms processor (target under 8 ms); %.1f "
        "x a "
        "plain fill (%.3f ms)\n",
        g_dRepaintUs / 1000, g_dRepaintCpuUs / 1000, g_dFillUs > 0 ? g_dRepaintUs / g_dFillUs : 0.0,
        g_dFillUs / 1000);
    std::printf(
        "PostMessageW worker -> handler: median %.1f us (target under 2000 us); %.2f x a condition "
        "variable hand-off (%.1f us)\n",
        g_dPostUs, g_dCondVarUs > 0 ? g_dPostUs / g_dCondVarUs : 0.0, g_dCondVarUs);
    std::printf(
        "full repaint at 2x (1300x1040 screen pixels): median %.2f ms wall, %.2f ms processor\n",
        g_dRepaint2xUs / 1000, g_dRepaint2xCpuUs / 1000);
    ::DestroyWindow(gallery);
    std::filesystem::remove_all(dir);
    return 0;
}
