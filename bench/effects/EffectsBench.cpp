// Frame cost of every effect number on a 650 x 300 picture, the slideshow's size.
//
// Part one (Google Benchmark): the mean time of one frame for each number (show), next to a
// peer measured in the same run: one plain copy of the picture, the least any frame can cost.
// Part two: every number is run from start to end, shown and hidden, twice; each frame's
// time is the faster of the two runs, and the slowest frame of each number is reported with
// its ratio to the copy. The five slowest are listed with whether each stays under 5 ms.
// Only ComputeFrame is timed: requests are added (and the wave's set-up with its pauses done)
// outside the clock. Part two reads the thread's processor clock, so that time the thread
// spends waiting for a processor on a busy machine does not count as work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "effects/WndEffect.h"

namespace {

constexpr int WIDTH = 650;
constexpr int HEIGHT = 300;
constexpr double GOAL_MS = 5.0;

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> vec(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    for (size_t i = 0; i < vec.size(); i += 4) {
        const size_t p = i / 4;
        vec[i] = static_cast<uint8_t>(p * 7);
        vec[i + 1] = static_cast<uint8_t>(p / WIDTH * 3);
        vec[i + 2] = static_cast<uint8_t>(p % WIDTH);
        vec[i + 3] = 255;
    }
    return vec;
}

class CQuiet : public IUIEffectCallBack {
public:
    void OnUiEffectBegin(void*, int) override {}
    void OnUiEffectEnd(void*, int) override {}
    void OnUiEffectDraw() override {}
};

EffectParam Request(std::vector<uint8_t>& vecBits, int nId, int nMode) {
    EffectParam param;
    param.nWidth = WIDTH;
    param.nHeight = HEIGHT;
    param.pBits = vecBits.data();
    param.nEffectId = nId;
    param.nFrameInterval = 50;
    param.nMode = nMode;
    return param;
}

void BM_CopyFrame(benchmark::State& state) {
    const auto vecSource = Picture();
    std::vector<uint8_t> vecBits(vecSource.size());
    for (auto _ : state) {
        std::memcpy(vecBits.data(), vecSource.data(), vecSource.size());
        benchmark::DoNotOptimize(vecBits.data());
        benchmark::ClobberMemory();
    }
}

void BM_EffectFrame(benchmark::State& state) {
    const int nId = static_cast<int>(state.range(0));
    const auto vecSource = Picture();
    std::vector<uint8_t> vecBits = vecSource;
    CWndEffect runner;
    CQuiet callback;
    uint32_t t = 0;
    for (auto _ : state) {
        if (runner.GetEffectCount() == 0) {
            state.PauseTiming();
            vecBits = vecSource;
            EffectParam param = Request(vecBits, nId, 1);
            runner.AddEffect(&param);
            t = 0;
            state.ResumeTiming();
        }
        runner.Step(&callback, t);
        runner.FinishCheck(&callback);
        t += 50;
    }
}

BENCHMARK(BM_CopyFrame)->MinTime(0.05)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectFrame)->DenseRange(2, 85)->MinTime(0.05)->Unit(benchmark::kMicrosecond);

// Per-frame times of one whole run, in milliseconds.
double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::vector<double> TimeRun(int nId, int nMode) {
    std::vector<uint8_t> vecBits = Picture();
    CWndEffect runner;
    CQuiet callback;
    EffectParam param = Request(vecBits, nId, nMode);
    std::vector<double> vecTimes;
    if (!runner.AddEffect(&param)) return vecTimes;
    for (uint32_t t = 0; runner.GetEffectCount() > 0 && vecTimes.size() < 5000; t += 50) {
        const double dStart = ThreadMs();
        runner.Step(&callback, t);
        vecTimes.push_back(ThreadMs() - dStart);
        runner.FinishCheck(&callback);
    }
    return vecTimes;
}

double CopyMs() {
    const auto vecSource = Picture();
    std::vector<uint8_t> vecBits(vecSource.size());
    double dBest = 1e9;
    for (int i = 0; i < 200; ++i) {
        const double dStart = ThreadMs();
        std::memcpy(vecBits.data(), vecSource.data(), vecSource.size());
        benchmark::DoNotOptimize(vecBits.data());
        dBest = std::min(dBest, ThreadMs() - dStart);
    }
    return dBest;
}

struct _tagSlowest {
    int nId;
    int nMode;
    double dMs;
    size_t nFrame;
};

void ReportSlowestFrames() {
    const double dCopy = CopyMs();
    std::vector<_tagSlowest> vecAll;
    for (int nId = 2; nId <= 85; ++nId) {
        for (int nMode : {1, 0}) {
            std::vector<double> vecBest = TimeRun(nId, nMode);
            const std::vector<double> vecAgain = TimeRun(nId, nMode);
            for (size_t i = 0; i < std::min(vecBest.size(), vecAgain.size()); ++i)
                vecBest[i] = std::min(vecBest[i], vecAgain[i]);
            const auto it = std::max_element(vecBest.begin(), vecBest.end());
            if (it != vecBest.end())
                vecAll.push_back({nId, nMode, *it, static_cast<size_t>(it - vecBest.begin()) + 1});
        }
    }
    std::sort(vecAll.begin(), vecAll.end(),
              [](const _tagSlowest& a, const _tagSlowest& b) { return a.dMs > b.dMs; });
    std::printf("\nSlowest single frame per effect at %dx%d (peer: one picture copy = %.3f ms)\n",
                WIDTH, HEIGHT, dCopy);
    std::printf("%-8s %-6s %-7s %10s %12s %s\n", "effect", "mode", "frame", "ms", "x copy",
                "under 5 ms");
    for (size_t i = 0; i < std::min<size_t>(5, vecAll.size()); ++i) {
        const _tagSlowest& s = vecAll[i];
        std::printf("%-8d %-6s %-7zu %10.3f %12.1f %s\n", s.nId, s.nMode ? "show" : "hide",
                    s.nFrame, s.dMs, s.dMs / dCopy, s.dMs < GOAL_MS ? "yes" : "NO");
    }
    const size_t nOver = static_cast<size_t>(std::count_if(
        vecAll.begin(), vecAll.end(), [](const _tagSlowest& s) { return s.dMs >= GOAL_MS; }));
    std::printf("effects (number and mode) with a frame of 5 ms or more: %zu of %zu\n", nOver,
                vecAll.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportSlowestFrames();
    return 0;
}
