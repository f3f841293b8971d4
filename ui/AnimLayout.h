// AnimLayout: the slideshow's picture area. A vertical layout that, in
// StartEffect, renders itself with its new picture into a snapshot and lets the
// effects engine animate that snapshot in place, painting each frame at once;
// while a transition runs, DoPaint draws the current frame instead of the
// control (transparent parts of a frame show what lies beneath).
//
// UI thread only. StartEffect runs the whole transition before it returns, so
// messages posted meanwhile wait until it is over.
#pragma once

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

    // Runs one entrance transition with a random effect over the control as it
    // looks now. False when a transition is already running or no snapshot
    // could be made (the new picture then shows with the next paint).
    bool StartEffect();
    bool IsAnimating() const { return m_bAnimating; }

    // A random effect number of the catalogue for a slide: 2 to 79, never 25,
    // 77 or 78 (drawn with the C library generator, which is not seeded here).
    static int DrawEffectId();

    void OnUiEffectBegin(void* key, int nEffectId) override;
    void OnUiEffectEnd(void* key, int nEffectId) override;
    void OnUiEffectDraw() override;

private:
    void ReleaseSnapshot();

    bool m_bAnimating = false;
    HDC m_hMemDC = nullptr;          // holds m_hFrame while a transition runs
    HGDIOBJ m_hOldBitmap = nullptr;  // selected into m_hMemDC before m_hFrame
    HBITMAP m_hSnapshot = nullptr;   // straight-alpha pixels the engine writes each frame into
    HBITMAP m_hFrame = nullptr;      // premultiplied copy of the current frame, for blending
    IUiEffectManagerImpl* m_pEffectManager = nullptr;
    CWndEffect* m_pWndEffect = nullptr;
};

}  // namespace DuiLib
