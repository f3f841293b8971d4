/*
 * Implements a one-line text field over the label's m_sText, with the selection held as two
 * character indices, an anchor and a caret, whose minimum and maximum give its range. DoEvent
 * turns mouse, character and key events into MoveCaret calls or edits through ReplaceSelection.
 * Both then call ScrollToCaret, which keeps the caret inside the text area, and RestartBlink,
 * which shows the caret and re-arms the blink timer. Painting measures the displayed text (mask
 * characters in password mode) into caret offsets and draws the selection, text and caret shifted
 * left by m_nScroll. The clipboard falls back to a process-wide copy when the system one gives
 * nothing.
 */
#include "toolkit/Edit.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "toolkit/Clipboard.h"
#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextLayout.h"

namespace DuiLib {

namespace {

// Id of the caret blink timer; a UIEVENT_TIMER carrying this wParam toggles m_bCaretOn, and
// RestartBlink arms it with a 530 ms period.
constexpr UINT kBlinkTimer = 20;
constexpr ARGBCOLOR kAccent = 0xFF3D7BFF;
// Last text any edit of this process copied; GetClipboardText returns it when the system read
// fails or yields an empty string.
std::wstring g_strOwnClipboard;  // UI thread only

}  // namespace

CEditUI::CEditUI() {
    // Single line, vertically centred, with 10 pixels between the text and the left and right
    // edges.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER;
    m_rcTextPadding = RECT{10, 0, 10, 0};
}

LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

void* CEditUI::GetInterface(LPCTSTR pstrName) {
    // Only "Edit" is answered here; every other name goes to the label, so asking for a label
    // interface still finds this object.
    if (pstrName && std::wcscmp(pstrName, L"Edit") == 0) return this;
    return CLabelUI::GetInterface(pstrName);
}

// Only an enabled edit is a Tab stop.
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP : 0; }

void CEditUI::SetEnabled(bool bEnable) {
    CLabelUI::SetEnabled(bEnable);
    // Disabling stops the blink timer, so a disabled edit stops toggling its caret.
    if (!bEnable && m_pManager) m_pManager->KillTimer(this, kBlinkTimer);
}

void CEditUI::SetText(LPCTSTR pstrText) {
    std::wstring strText = pstrText ? pstrText : L"";
    // Text longer than m_uMaxChar keeps only its first m_uMaxChar characters: with maxchar 3,
    // "abcdef" is stored as "abc".
    if (strText.size() > m_uMaxChar) strText.resize(m_uMaxChar);
    CLabelUI::SetText(strText.c_str());
    // The caret and the anchor move to the end, so nothing is selected, and the scroll resets.
    // Unlike ReplaceSelection, this sends no textchanged notification.
    int n = static_cast<int>(m_sText.GetLength());
    m_nCaret = m_nAnchor = n;
    m_nScroll = 0;
}

void CEditUI::SetMaxChar(UINT uMax) {
    m_uMaxChar = uMax;
    // Only a limit below the current length changes the text; SetText trims it and moves the caret
    // to the end.
    if (static_cast<UINT>(m_sText.GetLength()) > uMax)
        SetText(m_sText.Left(static_cast<int>(uMax)));
}

void CEditUI::SetReadOnly(bool bReadOnly) {
    m_bReadOnly = bReadOnly;
    Invalidate();
}

void CEditUI::SetPasswordMode(bool bPasswordMode) {
    m_bPasswordMode = bPasswordMode;
    Invalidate();
}

void CEditUI::SetSel(int nStart, int nEnd) {
    int n = m_sText.GetLength();
    // The anchor is clamped into [0, length]. A negative nEnd means the end of the text, so
    // SetSel(0, -1) selects everything. When nStart > nEnd the caret sits at the start of the
    // selection.
    m_nAnchor = std::clamp(nStart, 0, n);
    m_nCaret = nEnd < 0 ? n : std::clamp(nEnd, 0, n);
    ScrollToCaret();
    Invalidate();
}

std::wstring CEditUI::DisplayText() const {
    // One mask character per real character keeps indices and offsets aligned with m_sText, while
    // the real text is never measured or drawn.
    if (m_bPasswordMode)
        return std::wstring(static_cast<size_t>(m_sText.GetLength()), m_cPasswordChar);
    return m_sText.Str();
}

std::vector<int> CEditUI::CaretOffsets() const {
    // Without a manager the font is null. The measured offsets are rounded to whole pixels.
    HFONT hFont = m_pManager ? m_pManager->GetFont(m_iFont) : nullptr;
    std::vector<double> vecMeasured = MeasureCaretOffsets(DisplayText(), hFont);
    std::vector<int> vecOffsets(vecMeasured.size());
    std::transform(vecMeasured.begin(), vecMeasured.end(), vecOffsets.begin(),
                   [](double d) { return static_cast<int>(std::lround(d)); });
    return vecOffsets;
}

int CEditUI::IndexAtX(int x) const {
    std::vector<int> vecOffsets = CaretOffsets();
    // Converts a control x into text coordinates: minus the text's left edge, plus the scroll.
    int xText = x - (m_rcItem.left + m_rcTextPadding.left) + m_nScroll;
    int nBest = 0;
    for (size_t i = 0; i < vecOffsets.size(); ++i) {
        // Only a strictly smaller distance wins, so a tie keeps the lower index. With offsets 0,
        // 7, 14 and xText 10, the distances are 10, 3, 4, so the index is 1; any x left of the
        // text gives 0.
        if (std::abs(vecOffsets[i] - xText) <
            std::abs(vecOffsets[static_cast<size_t>(nBest)] - xText))
            nBest = static_cast<int>(i);
    }
    return nBest;
}

void CEditUI::ScrollToCaret() {
    std::vector<int> vecOffsets = CaretOffsets();
    // The visible text width is at least 1, so a control narrower than its padding still gets a
    // usable range.
    int nWidth = std::max<int>(1, GetWidth() - m_rcTextPadding.left - m_rcTextPadding.right);
    int xCaret = vecOffsets[static_cast<size_t>(
        std::clamp(m_nCaret, 0, static_cast<int>(vecOffsets.size()) - 1))];
    // Two pixels stay free at the right for the caret line. With width 100, caret at 150 and
    // scroll 0: 150 > 98, so the scroll becomes 52 and the caret shows at 98. A caret left of the
    // view scrolls it to the left edge.
    if (xCaret - m_nScroll > nWidth - 2) m_nScroll = xCaret - nWidth + 2;
    if (xCaret - m_nScroll < 0) m_nScroll = xCaret;
    // The scroll stays between 0 and the point where the end of the text plus 2 pixels fills the
    // width, so deleting text pulls the view back. A text 60 wide in a width of 100 gives a
    // maximum of 0.
    int nMaxScroll = std::max(0, vecOffsets.back() - nWidth + 2);
    m_nScroll = std::clamp(m_nScroll, 0, nMaxScroll);
}

void CEditUI::RestartBlink() {
    m_bCaretOn = true;
    // Each caret move or edit shows the caret at once; the timer is armed only while focused.
    if (m_pManager && m_bFocused) m_pManager->SetTimer(this, kBlinkTimer, 530);
    Invalidate();
}

void CEditUI::MoveCaret(int nPos, bool bExtend) {
    // bExtend keeps the anchor, so Shift moves grow or shrink the selection from it; otherwise the
    // selection collapses at the caret.
    m_nCaret = std::clamp(nPos, 0, m_sText.GetLength());
    if (!bExtend) m_nAnchor = m_nCaret;
    ScrollToCaret();
    RestartBlink();
}

void CEditUI::ReplaceSelection(const std::wstring& strInsert) {
    if (m_bReadOnly) return;
    std::wstring strText = m_sText.Str();
    int nStart = GetSelStart();
    int nEnd = GetSelEnd();
    std::wstring strNew = strInsert;
    // Room is maxchar minus what stays after the selection is removed, and 0 when that already
    // reaches the limit, which avoids unsigned wrap. With maxchar 10, a text of 9 and a selection
    // of 2, 7 characters stay, so 3 fit.
    size_t nRoom = m_uMaxChar > strText.size() - static_cast<size_t>(nEnd - nStart)
                       ? m_uMaxChar - (strText.size() - static_cast<size_t>(nEnd - nStart))
                       : 0;
    if (strNew.size() > nRoom) strNew.resize(nRoom);
    // With nothing to insert and nothing selected the text is unchanged, so no notification is
    // sent, for example on Backspace at position 0 or a paste at a full limit.
    if (strNew.empty() && nStart == nEnd) return;
    strText.replace(static_cast<size_t>(nStart), static_cast<size_t>(nEnd - nStart), strNew);
    m_sText = strText;
    m_nCaret = m_nAnchor = nStart + static_cast<int>(strNew.size());
    ScrollToCaret();
    RestartBlink();
    // The notification comes after text, caret and scroll are updated, so handlers see the new
    // state.
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::SetClipboardText(const std::wstring& strText) {
    // The process copy is kept even if the system call fails, so edits can still paste from each
    // other.
    g_strOwnClipboard = strText;
    SetSystemClipboardText(strText);
}

std::wstring CEditUI::GetClipboardText() {
    std::wstring strText;
    if (GetSystemClipboardText(&strText) && !strText.empty()) return strText;
    return g_strOwnClipboard;
}

void CEditUI::DoEvent(TEventUI& event) {
    bool bShift = (event.wKeyState & MK_SHIFT) != 0;
    bool bCtrl = (event.wKeyState & MK_CONTROL) != 0;
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            RestartBlink();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            // Losing focus also ends a drag selection.
            m_bMouseSelecting = false;
            if (m_pManager) m_pManager->KillTimer(this, kBlinkTimer);
            Invalidate();
            return;
        case UIEVENT_TIMER:
            if (event.wParam == kBlinkTimer) {
                m_bCaretOn = !m_bCaretOn;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            m_bHot = true;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            m_bHot = false;
            Invalidate();
            return;
        case UIEVENT_BUTTONDOWN:
            if (!IsEnabled()) return;
            m_bMouseSelecting = true;
            // With Shift the click extends from the existing anchor. m_bMouseSelecting makes later
            // MOUSEMOVE events extend the selection until BUTTONUP or focus loss.
            MoveCaret(IndexAtX(event.ptMouse.x), bShift);
            return;
        case UIEVENT_DBLCLICK:
            if (IsEnabled()) SetSelAll();
            return;
        case UIEVENT_MOUSEMOVE:
            if (m_bMouseSelecting) MoveCaret(IndexAtX(event.ptMouse.x), true);
            return;
        case UIEVENT_BUTTONUP:
            m_bMouseSelecting = false;
            return;
        case UIEVENT_CHAR:
            // Control codes below 0x20 and DEL insert nothing. Characters typed while Ctrl is held
            // are ignored, since the Ctrl shortcuts are handled in KEYDOWN.
            if (event.chKey >= 0x20 && event.chKey != 0x7F && !bCtrl)
                ReplaceSelection(std::wstring(1, event.chKey));
            return;
        case UIEVENT_KEYDOWN: {
            int n = m_sText.GetLength();
            switch (event.chKey) {
                case VK_LEFT:
                    // Without Shift, an existing selection collapses to its start instead of
                    // moving the caret; otherwise the caret steps back one, and MoveCaret clamps
                    // it at 0.
                    if (!bShift && GetSelStart() != GetSelEnd())
                        MoveCaret(GetSelStart(), false);
                    else
                        MoveCaret(m_nCaret - 1, bShift);
                    return;
                case VK_RIGHT:
                    if (!bShift && GetSelStart() != GetSelEnd())
                        MoveCaret(GetSelEnd(), false);
                    else
                        MoveCaret(m_nCaret + 1, bShift);
                    return;
                case VK_HOME:
                    MoveCaret(0, bShift);
                    return;
                case VK_END:
                    MoveCaret(n, bShift);
                    return;
                case VK_BACK:
                    // With no selection, Backspace selects the character before the caret by
                    // moving the anchor, then deletes the selection. At position 0 the selection
                    // stays empty and nothing changes.
                    if (GetSelStart() == GetSelEnd() && m_nCaret > 0) m_nAnchor = m_nCaret - 1;
                    ReplaceSelection(L"");
                    return;
                case VK_DELETE:
                    // Delete does the same with the character after the caret; at the end of the
                    // text nothing changes.
                    if (GetSelStart() == GetSelEnd() && m_nCaret < n) m_nAnchor = m_nCaret + 1;
                    ReplaceSelection(L"");
                    return;
                case VK_RETURN:
                    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
                    return;
                default:
                    break;
            }
            // Keys not handled above reach the Ctrl shortcuts.
            if (bCtrl) {
                std::wstring strSel =
                    m_sText.Str().substr(static_cast<size_t>(GetSelStart()),
                                         static_cast<size_t>(GetSelEnd() - GetSelStart()));
                if (event.chKey == 'A') {
                    SetSelAll();
                } else if (event.chKey == 'C' && !m_bPasswordMode && !strSel.empty()) {
                    SetClipboardText(strSel);
                } else if (event.chKey == 'X' && !m_bPasswordMode && !strSel.empty() &&
                           !m_bReadOnly) {
                    SetClipboardText(strSel);
                    ReplaceSelection(L"");
                } else if (event.chKey == 'V') {
                    std::wstring strPaste = GetClipboardText();
                    // Line breaks are flattened so the field stays one line: "a\r\nb" pastes as "a
                    // b", and tabs become spaces. ReplaceSelection still enforces maxchar and
                    // read-only.
                    std::erase(strPaste, L'\r');
                    std::replace(strPaste.begin(), strPaste.end(), L'\n', L' ');
                    std::replace(strPaste.begin(), strPaste.end(), L'\t', L' ');
                    ReplaceSelection(strPaste);
                }
            }
            return;
        }
        default:
            break;
    }
    // Events not handled above go to the label.
    CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    if (n == L"readonly")
        SetReadOnly(ParseBool(pstrValue));
    else if (n == L"password")
        SetPasswordMode(ParseBool(pstrValue));
    else if (n == L"maxchar")
        SetMaxChar(static_cast<UINT>(ParseLayoutInt(pstrValue, 0, EDIT_MAX_CHAR_LIMIT)));
    else if (n == L"prompttext")
        SetPromptText(pstrValue);
    else if (n == L"nativebkcolor")
        m_dwNativeBkColor = ParseColor(pstrValue);
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CEditUI::PaintBkColor(HDC hDC) {
    // The corner radius defaults to 8. A back colour of 0 falls back to the native background, and
    // a disabled edit is always filled light grey.
    int nRound = m_cxyBorderRound.cx > 0 ? m_cxyBorderRound.cx : 8;
    ARGBCOLOR dwBack = m_dwBackColor != 0 ? m_dwBackColor : m_dwNativeBkColor;
    if (!IsEnabled()) dwBack = 0xFFF3F4F6;
    CRenderEngine::FillRoundRect(hDC, m_rcItem, nRound, nRound, dwBack);
}

void CEditUI::PaintText(HDC hDC) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    RECT rcText = TextRect();
    int nWidth = rcText.right - rcText.left;
    if (nWidth <= 0) return;
    HFONT hFont = m_pManager ? m_pManager->GetFont(m_iFont) : nullptr;
    std::wstring strText = DisplayText();
    pCanvas->Save();
    // The clip spans the padded text width and the full item height, so scrolled text never draws
    // over the padding.
    pCanvas->ClipRect(TRectF{static_cast<double>(rcText.left), static_cast<double>(m_rcItem.top),
                             static_cast<double>(rcText.right),
                             static_cast<double>(m_rcItem.bottom)});
    if (strText.empty()) {
        // The prompt shows only while the text is empty and the field is unfocused.
        if (!m_sPrompt.IsEmpty() && !m_bFocused)
            DrawTextInRect(pCanvas, rcText, m_sPrompt.Str(), 0xFF9AA1AC, hFont,
                           DT_SINGLELINE | DT_VCENTER);
    } else {
        std::vector<int> vecOffsets = CaretOffsets();
        SIZE szLine = MeasureTextSingleLine(strText, hFont);
        int yTop = rcText.top + (rcText.bottom - rcText.top - szLine.cy) / 2;
        if (m_bFocused && GetSelStart() != GetSelEnd()) {
            // The highlight runs between the offsets of the selection's ends, shifted by the
            // scroll, and has the height of the text line.
            int x1 = rcText.left - m_nScroll + vecOffsets[static_cast<size_t>(GetSelStart())];
            int x2 = rcText.left - m_nScroll + vecOffsets[static_cast<size_t>(GetSelEnd())];
            CRenderEngine::DrawColor(hDC, RECT{x1, yTop, x2, yTop + szLine.cy}, 0xFFC9DAFF);
        }
        // Text is drawn from the scrolled origin; the clip hides whatever falls outside the text
        // area.
        RECT rcDraw{rcText.left - m_nScroll, rcText.top, rcText.left - m_nScroll + szLine.cx + 4,
                    rcText.bottom};
        DrawTextInRect(pCanvas, rcDraw, strText, CurrentTextColor(), hFont,
                       DT_SINGLELINE | DT_VCENTER);
    }
    // The caret shows only when focused, in the blink-on phase, editable and enabled. Its height
    // is measured on "Ag", so an empty field still gets a full-height caret.
    if (m_bFocused && m_bCaretOn && !m_bReadOnly && IsEnabled()) {
        std::vector<int> vecOffsets = CaretOffsets();
        SIZE szLine = MeasureTextSingleLine(L"Ag", hFont);
        int x = rcText.left - m_nScroll +
                vecOffsets[static_cast<size_t>(
                    std::clamp<int>(m_nCaret, 0, static_cast<int>(vecOffsets.size()) - 1))];
        int yTop = rcText.top + (rcText.bottom - rcText.top - szLine.cy) / 2;
        CRenderEngine::DrawColor(hDC, RECT{x, yTop, x + 1, yTop + szLine.cy}, 0xFF1F2329);
    }
    pCanvas->Restore();
}

void CEditUI::PaintBorder(HDC hDC) {
    int nRound = m_cxyBorderRound.cx > 0 ? m_cxyBorderRound.cx : 8;
    ARGBCOLOR dwBorder = m_dwBorderColor != 0 ? m_dwBorderColor : 0xFFD0D5DD;
    // Focus beats hover. A focused border is always 2 pixels wide; otherwise it is the border
    // size, at least 1.
    if (IsEnabled() && m_bFocused)
        dwBorder = m_dwFocusBorderColor != 0 ? m_dwFocusBorderColor : kAccent;
    else if (IsEnabled() && m_bHot)
        dwBorder = 0xFFAEB6C2;
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_bFocused ? 2 : std::max(1, m_nBorderSize), nRound,
                                 nRound, dwBorder);
}

}  // namespace DuiLib
