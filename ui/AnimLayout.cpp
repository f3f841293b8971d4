#include "ui/AnimLayout.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "effects/UiEffectManagerImpl.h"
#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/Win32.h"
#include "ui/mask/CanvasMaskPainter.h"

namespace DuiLib {

namespace {

constexpr UINT ANIMATION_TIMER_ID = 1;

// The pixels of a bitmap, or null; its size goes to *pBitmap.
uint8_t* BitsOf(HBITMAP hBitmap, BITMAP* pBitmap) {
    if (!hBitmap || GetObjectW(hBitmap, sizeof(BITMAP), pBitmap) == 0) return nullptr;
    return static_cast<uint8_t*>(pBitmap->bmBits);
}

}  // namespace

AnimLayout::AnimLayout() {
    // The shape effects draw their masks through the toolkit's drawing back end.
    UseCanvasMaskPainter();
    m_pEffectManager = &GetEffectManager();
    m_pWndEffect = m_pEffectManager->CreateWndEffect();
}

AnimLayout::~AnimLayout() {
    if (m_pManager) m_pManager->KillTimer(this, ANIMATION_TIMER_ID);
    if (m_pWndEffect) m_pWndEffect->ClearEffects();
    m_pEffectManager->ReleaseWndEffect(m_pWndEffect);
    ReleaseSnapshot();
}

LPCTSTR AnimLayout::GetClass() const { return L"AnimLayoutUI"; }

void* AnimLayout::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"AnimLayout") == 0) return this;
    return CVerticalLayoutUI::GetInterface(pstrName);
}

void AnimLayout::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

int AnimLayout::DrawEffectId() {
    int id = 0;
    do {
        id = std::rand() % 78 + 2;
    } while (id == 78 || id == 25 || id == 77);
    return id;
}

bool AnimLayout::StartEffect() { return StartEffect(DrawEffectId()); }

bool AnimLayout::StartEffect(int nEffectId) {
    if (m_bAnimating || !m_pManager || !m_pWndEffect) return false;
    m_hMemDC = CreateCompatibleDC(m_pManager->GetPaintDC());
    m_hSnapshot = CRenderEngine::GenerateBitmap(m_pManager, this, GetPos());
    BITMAP bm;
    uint8_t* pBits = BitsOf(m_hSnapshot, &bm);
    if (!pBits || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        ReleaseSnapshot();
        return false;
    }
    // The engine works on straight alpha; the snapshot is premultiplied.
    UnpremultiplyPixels(pBits, static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    m_hFrame = CreateBitmap32(bm.bmWidth, bm.bmHeight, nullptr);
    if (!m_hFrame) {
        ReleaseSnapshot();
        return false;
    }
    m_hOldBitmap = SelectObject(m_hMemDC, m_hFrame);

    EffectParam param;
    param.key = this;
    param.hBitmap = m_hSnapshot;
    param.hDC = m_hMemDC;
    param.nWidth = bm.bmWidth;
    param.nHeight = bm.bmHeight;
    param.pBits = pBits;
    param.nEffectId = nEffectId;
    param.nFrameInterval = FRAME_INTERVAL_MS;
    param.nMode = EFFECT_MODE_SHOW;
    param.nMaxDuration = TRANSITION_LIMIT_MS;
    if (!m_pWndEffect->AddEffect(&param)) {
        ReleaseSnapshot();
        return false;
    }
    m_bAnimating = true;
    m_tStart = std::chrono::steady_clock::now();
    Advance();
    return true;
}

void AnimLayout::Advance() {
    const auto nElapsed =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - m_tStart)
                                  .count());
    if (m_pWndEffect->Step(this, nElapsed)) OnUiEffectDraw();
    m_pWndEffect->FinishCheck(this);
    const int nWait = m_pWndEffect->MsUntilNextFrame(nElapsed);
    if (nWait < 0) {
        // An engine that ended without the end callback must not leave the control frozen.
        if (m_bAnimating) OnUiEffectEnd(this, 0);
        return;
    }
    if (!m_pManager || !m_pManager->SetTimer(this, ANIMATION_TIMER_ID, nWait < 1 ? 1 : nWait)) {
        // No timer, no later frames: end on the new picture rather than freeze.
        m_pWndEffect->RemoveEffect(this);
        OnUiEffectEnd(this, 0);
    }
}

void AnimLayout::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_TIMER && event.wParam == ANIMATION_TIMER_ID) {
        if (m_bAnimating) Advance();
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

void AnimLayout::OnUiEffectBegin(void* /*key*/, int /*nEffectId*/) {}

void AnimLayout::OnUiEffectEnd(void* key, int /*nEffectId*/) {
    if (!key) return;
    m_bAnimating = false;
    if (m_pManager) m_pManager->KillTimer(this, ANIMATION_TIMER_ID);
    ReleaseSnapshot();
    Invalidate();
}

void AnimLayout::OnUiEffectDraw() {
    if (m_pManager && m_pManager->GetPaintWindow())
        RedrawWindow(m_pManager->GetPaintWindow(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW);
}

void AnimLayout::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!m_bAnimating) {
        CContainerUI::DoPaint(hDC, rcPaint);
        return;
    }
    BITMAP bmSource;
    BITMAP bmFrame;
    uint8_t* pSource = BitsOf(m_hSnapshot, &bmSource);
    uint8_t* pFrame = BitsOf(m_hFrame, &bmFrame);
    if (!pSource || !pFrame) return;
    // Premultiply a copy of the engine's frame for the blend (the bitmap is plain
    // memory: the blend reads it as it is now).
    const size_t nPixels = static_cast<size_t>(bmFrame.bmWidth) * bmFrame.bmHeight;
    std::memcpy(pFrame, pSource, nPixels * 4);
    PremultiplyPixels(pFrame, nPixels);

    // What the frame has not revealed yet shows the stage colour, not whatever
    // the parent painted below the stage.
    PaintBkColor(hDC);

    // The frame has the stage's screen pixels (its layout size times the display
    // scale): all of it goes over the stage, through the window's canvas.
    const RECT& rc = GetPos();
    AlphaBlendCanvas(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hMemDC, 0, 0,
                     bmFrame.bmWidth, bmFrame.bmHeight, 255);
}

void AnimLayout::ReleaseSnapshot() {
    if (m_hMemDC) {
        if (m_hOldBitmap) SelectObject(m_hMemDC, m_hOldBitmap);
        DeleteDC(m_hMemDC);
    }
    m_hMemDC = nullptr;
    m_hOldBitmap = nullptr;
    if (m_hFrame) DeleteObject(m_hFrame);
    m_hFrame = nullptr;
    if (m_hSnapshot) DeleteObject(m_hSnapshot);
    m_hSnapshot = nullptr;
}

}  // namespace DuiLib
