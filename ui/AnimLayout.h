// AnimLayout: the slideshow's picture area. A vertical layout that, in
// StartEffect, renders itself with its new picture into a snapshot and lets the
// effects engine animate that snapshot in place; while a transition runs,
// DoPaint draws the current frame instead of the control (transparent parts of
// a frame show what lies beneath).
//
// UI thread only. StartEffect shows the first frame and returns; the window's
// timer drives the later frames one at a time, so the window handles its
// messages between two frames. A transition ends within TRANSITION_LIMIT_MS
// (well inside the slide interval) on the exact new picture.
#pragma once

#include <chrono>

#include "effects/UIEffect.h"
#include "toolkit/VerticalLayout.h"

class CWndEffect;
class IUiEffectManagerImpl;

namespace DuiLib {

class AnimLayout : public CVerticalLayoutUI, public IUIEffectCallBack {
public:
    AnimLayout();
    ~AnimLayout() override;

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;

    // Starts one entrance transition with a random effect (or the given
    // catalogue number) over the control as it looks now. False when a
    // transition is already running, the number is refused or no snapshot could
    // be made (the new picture then shows with the next paint).
    bool StartEffect();
    bool StartEffect(int nEffectId);
    bool IsAnimating() const { return m_bAnimating; }
    void DoEvent(TEventUI& event) override;

    // Frame interval asked of the engine, and the longest a transition runs.
    static constexpr int FRAME_INTERVAL_MS = 50;
    static constexpr int TRANSITION_LIMIT_MS = 4000;

    // A random effect number of the catalogue for a slide: 2 to 79, never 25,
    // 77 or 78 (drawn with the C library generator, which is not seeded here).
    static int DrawEffectId();

    void OnUiEffectBegin(void* key, int nEffectId) override;
    void OnUiEffectEnd(void* key, int nEffectId) override;
    void OnUiEffectDraw() override;

private:
    void ReleaseSnapshot();
    // Produces what is due now, ends a finished transition, and sets the
    // timer for the next frame.
    void Advance();

    bool m_bAnimating = false;
    HDC m_hMemDC = nullptr;          // holds m_hFrame while a transition runs
    HGDIOBJ m_hOldBitmap = nullptr;  // selected into m_hMemDC before m_hFrame
    HBITMAP m_hSnapshot = nullptr;   // straight-alpha pixels the engine writes each frame into
    HBITMAP m_hFrame = nullptr;      // premultiplied copy of the current frame, for blending
    IUiEffectManagerImpl* m_pEffectManager = nullptr;
    CWndEffect* m_pWndEffect = nullptr;
    std::chrono::steady_clock::time_point m_tStart;  // the transition's start
};

}  // namespace DuiLib
