// Pictures and callbacks shared by the effects tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "effects/UIEffect.h"

// A picture of w x h pixels with a colour pattern that differs from pixel to pixel; most
// pixels opaque, every seventh half transparent (straight alpha).
inline std::vector<uint8_t> MakePicture(int w, int h) {
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &vec[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7 + y * 3);
            p[1] = static_cast<uint8_t>(x * 2 + y * 11 + 40);
            p[2] = static_cast<uint8_t>(x * 13 ^ y * 5);
            p[3] = (x + y) % 7 == 0 ? 128 : 255;
        }
    return vec;
}

inline bool AllTransparent(const uint8_t* p, size_t nPixels) {
    for (size_t i = 0; i < nPixels; ++i)
        if (p[i * 4 + 3] != 0) return false;
    return true;
}

// Records the callbacks it receives.
class CRecordingCallBack : public IUIEffectCallBack {
public:
    void OnUiEffectBegin(void* key, int nEffectId) override { vecBegun.push_back(key); }
    void OnUiEffectEnd(void* key, int nEffectId) override {
        vecEnded.push_back(key);
        if (fnOnEnd) fnOnEnd(key);
    }
    void OnUiEffectDraw() override {
        ++nDraws;
        if (fnOnDraw) fnOnDraw();
    }

    std::vector<void*> vecBegun;
    std::vector<void*> vecEnded;
    int nDraws = 0;
    std::function<void()> fnOnDraw;
    std::function<void(void*)> fnOnEnd;
};
