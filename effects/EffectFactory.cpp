/*
 * Maps each catalogue number to a newly allocated effect object. Ranges of two, four or eight
 * consecutive numbers share one class and differ only in constructor arguments, taken from the
 * side tables below or from the number's parity. Single numbers go through the switch, and any
 * number outside 2 to 85 returns null.
 */
#include "effects/EffectFactory.h"

#include "effects/BlindsEffect.h"
#include "effects/BlurEffect.h"
#include "effects/ClockWipeEffect.h"
#include "effects/CubeEffect.h"
#include "effects/CurtainEffect.h"
#include "effects/DampSlideEffect.h"
#include "effects/DissolveEffect.h"
#include "effects/FadeEffect.h"
#include "effects/FlipEffect.h"
#include "effects/FoldEffect.h"
#include "effects/FunnelEffect.h"
#include "effects/NoiseEffect.h"
#include "effects/PagePeelEffect.h"
#include "effects/PatchFlipEffect.h"
#include "effects/PushEffect.h"
#include "effects/ScanEffect.h"
#include "effects/ScatterEffect.h"
#include "effects/SlideEffect.h"
#include "effects/SpatialmotionEffect.h"
#include "effects/StackEffect.h"
#include "effects/SwingEffect.h"
#include "effects/WaveEffect.h"
#include "effects/WhirlPoolEffect.h"
#include "effects/ZoomEffect.h"

namespace {

// The four sides in the order the groups of four use them.
constexpr E_SLIDE_FROM SIDES[4] = {E_FROM_RIGHT, E_FROM_LEFT, E_FROM_TOP, E_FROM_BOTTOM};
// For the turning solids: right, left, bottom, top.
constexpr E_SLIDE_FROM TURNS[4] = {E_FROM_RIGHT, E_FROM_LEFT, E_FROM_BOTTOM, E_FROM_TOP};
// For the wipes that start at a side: left, right, top, bottom.
constexpr E_SLIDE_FROM WIPES[4] = {E_FROM_LEFT, E_FROM_RIGHT, E_FROM_TOP, E_FROM_BOTTOM};
// The stacks: from the top, the bottom, the left, the right.
constexpr E_SLIDE_FROM STACKS[4] = {E_FROM_TOP, E_FROM_BOTTOM, E_FROM_LEFT, E_FROM_RIGHT};
// The damped slides' eight origins: four corners, then four edges.
constexpr int DAMP_FROM[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                 {-1, 0},  {1, 0},  {0, -1}, {0, 1}};

}  // namespace

IEffect* CreateEffect(int nEffectId) {
    const int n = nEffectId;
    // 2 is horizontal axis with sign 1, 3 horizontal with -1, 4 vertical with 1 and 5 vertical
    // with -1.
    if (n >= 2 && n <= 5) return new CFlipEffect(n >= 4, n % 2 == 0 ? 1 : -1);
    if (n == 6) return new CMosaicEffect();
    // 7 to 10 come from the right, left, top and bottom in turn.
    if (n >= 7 && n <= 10) return new CSlideEffect(SIDES[n - 7]);
    // 11 and 13 pass true, 12 and 14 false; the same split holds for 15 and 16.
    if (n == 11 || n == 12) return new CBandSlideEffect(n == 11);
    if (n == 13 || n == 14) return new CBlindsEffect(n == 13);
    if (n == 15 || n == 16) return new CSepcialBlindsEffect(n == 15);
    // 17 starts at the left, 18 the right, 19 the top, 20 the bottom.
    if (n >= 17 && n <= 20) return new CScanEffect(WIPES[n - 17]);
    if (n >= 21 && n <= 24) return new CInertiaSlideEffect(SIDES[n - 21]);
    // The numbers here fall outside every range tested before or after, so the order of the tests
    // does not change the result.
    switch (n) {
        case 25:
            return new CFadeEffect();
        case 26:
            return new CZoomEffect();
        case 27:
            return new CShrinkEffect();
        case 28:
            return new CSwingEffect();
        case 29:
            return new CFunnelEffect();
        case 30:
            return new CNoiseEffect();
        case 43:
            return new CDissolveEffect();
        case 44:
            return new CCurtainEffect();
        case 57:
            return new CPatchFlipEffect();
        case 62:
            return new CDoorEffect();
        case 63:
            return new CWhirlPoolEffect();
        case 64:
            return new CScatterEffect();
        case 65:
            return new CColorFadeEffect();
        case 74:
            return new CClockWipeEffect();
        case 75:
            return new CPinWheelEffect();
        case 76:
            return new CPagePeelEffect();
        case 77:
            return new CBlurEffect();
        case 78:
            return new CWaveEffect();
        case 79:
            return new CZoomBlurEffect();
        case 80:
            return new CFoldEffect(60);
        case 81:
            return new CFoldEffect(20);
        default:
            break;
    }
    // The turning solids use TURNS, so 31, 45 and 49 come from the right and 34, 48 and 52 from
    // the top.
    if (n >= 31 && n <= 34) return new CCubeEffect(TURNS[n - 31]);
    if (n >= 35 && n <= 38) return new CGradualEraseEffect(WIPES[n - 35]);
    if (n >= 39 && n <= 42) return new CPushEffect(WIPES[n - 39]);
    if (n >= 45 && n <= 48) return new CTriangularprismEffect(TURNS[n - 45]);
    if (n >= 49 && n <= 52) return new CCubeInsideEffect(TURNS[n - 49]);
    if (n >= 53 && n <= 56) return new CSpatialmotionEffect(WIPES[n - 53]);
    // 58 and 59 pass true, 60 and 61 false; the even numbers 58 and 60 get sign 1 and the odd ones
    // -1.
    if (n >= 58 && n <= 61) return new CSpatialRotateEffect(n <= 59, n % 2 == 0 ? 1 : -1);
    // 66 to 69 come from the corners, starting with top-left (-1, -1). 70 to 73 come from the
    // left, right, top and bottom edges.
    if (n >= 66 && n <= 73) return new CDampSlideEffect(DAMP_FROM[n - 66][0], DAMP_FROM[n - 66][1]);
    // 82 stacks from the top, 83 the bottom, 84 the left, 85 the right.
    if (n >= 82 && n <= 85) return new CStackEffect(STACKS[n - 82]);
    return nullptr;
}
