/*
 * Implements a progress bar on top of the label: it holds a value kept inside the min/max range
 * and paints a rounded track, then a filled part sized by where the value sits in that range,
 * taken from the fore image or drawn in the fore color. Each setter invalidates the control, and
 * changing min or max re-clamps the current value through SetValue.
 */
#include "toolkit/Progress.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/RenderEngine.h"

namespace DuiLib {

CProgressUI::CProgressUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER; }

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

void* CProgressUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Progress") == 0) return this;
    return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
    m_bHorizontal = bHorizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int nMin) {
    m_nMin = nMin;
    SetValue(m_nValue);
    Invalidate();
}

void CProgressUI::SetMaxValue(int nMax) {
    m_nMax = nMax;
    SetValue(m_nValue);
    Invalidate();
}

// The range may be reversed (min above max), so the bounds are ordered first to give clamp a valid
// low/high pair; e.g. min 100, max 0, value 150 gives 100.
void CProgressUI::SetValue(int nValue) {
    int nLow = std::min(m_nMin, m_nMax);
    int nHigh = std::max(m_nMin, m_nMax);
    nValue = std::clamp(nValue, nLow, nHigh);
    if (nValue == m_nValue) return;
    m_nValue = nValue;
    Invalidate();
}

void CProgressUI::SetForeImage(LPCTSTR pStrImage) {
    m_sForeImage = pStrImage;
    Invalidate();
}

void CProgressUI::SetForeColor(ARGBCOLOR dwColor) {
    m_dwForeColor = dwColor;
    Invalidate();
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    if (n == L"hor")
        SetHorizontal(ParseBool(pstrValue));
    else if (n == L"min")
        SetMinValue(ParseLayoutInt(pstrValue, -PROGRESS_LIMIT, PROGRESS_LIMIT));
    else if (n == L"max")
        SetMaxValue(ParseLayoutInt(pstrValue, -PROGRESS_LIMIT, PROGRESS_LIMIT));
    else if (n == L"value")
        SetValue(ParseLayoutInt(pstrValue, -PROGRESS_LIMIT, PROGRESS_LIMIT));
    else if (n == L"foreimage")
        SetForeImage(pstrValue);
    else if (n == L"forecolor")
        SetForeColor(ParseColor(pstrValue));
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

// When either image is set, the label's own background painting is used; otherwise the track is a
// pill whose corner equals the shorter side, light gray when the back color is 0.
void CProgressUI::PaintBkColor(HDC hDC) {
    if (!m_sBkImage.IsEmpty() || !m_sForeImage.IsEmpty()) {
        CLabelUI::PaintBkColor(hDC);
        return;
    }
    int h = std::min(GetHeight(), GetWidth());
    CRenderEngine::FillRoundRect(hDC, m_rcItem, h, h,
                                 m_dwBackColor != 0 ? m_dwBackColor : 0xFFE6E9EF);
}

void CProgressUI::PaintStatusImage(HDC hDC) {
    int nRange = m_nMax - m_nMin;
    // Share of the range that is filled: min 0, max 200, value 50 gives 0.25, so a 120-wide bar
    // fills 30. A zero range fills nothing.
    double dPart = nRange != 0 ? static_cast<double>(m_nValue - m_nMin) / nRange : 0.0;
    dPart = std::clamp(dPart, 0.0, 1.0);
    RECT rc = m_rcItem;
    if (m_bHorizontal)
        rc.right = rc.left + static_cast<int>(GetWidth() * dPart + 0.5);
    else
        rc.top = rc.bottom - static_cast<int>(GetHeight() * dPart + 0.5);
    // An empty fill draws nothing, not even a zero-width image.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    if (!m_sForeImage.IsEmpty()) {
        // Show the part of the image that the value covers, unscaled.
        wchar_t szModify[128];
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        int dx = rc.left - m_rcItem.left;
        int dy = rc.top - m_rcItem.top;
        // Dest and source are the same rectangle, offset from the control's corner, so the image
        // is cropped rather than stretched.
        std::swprintf(szModify, 128, L"dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", dx, dy, dx + w,
                      dy + h, dx, dy, dx + w, dy + h);
        DrawImage(hDC, m_sForeImage, szModify);
        return;
    }
    int nRound = std::min(GetHeight(), GetWidth());
    ARGBCOLOR dwFore = m_dwForeColor != 0 ? m_dwForeColor : 0xFF3D7BFF;
    // A horizontal fill narrower than the corner diameter is widened to one diameter, up to the
    // track's right edge; e.g. height 8 and fill 3 give width 8.
    if (m_bHorizontal && rc.right - rc.left < nRound)
        rc.right = std::min<int>(m_rcItem.right, rc.left + nRound);
    CRenderEngine::FillRoundRect(hDC, rc, nRound, nRound, dwFore);
}

}  // namespace DuiLib
