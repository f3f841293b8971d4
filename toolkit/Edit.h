// CEditUI: a one-line text field drawn by the toolkit: typing at a blinking caret,
// selection with the mouse or Shift and the arrows, Home and End, Backspace and
// Delete, Ctrl+A, and the clipboard (Ctrl+C, Ctrl+X, Ctrl+V; pasted line breaks become
// spaces). Reports "textchanged" on every change and "return" on Enter. Read-only
// and password modes; maxchar limits the length. UI thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "toolkit/Label.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
public:
    // The largest "maxchar" a layout file may set.
    static constexpr int EDIT_MAX_CHAR_LIMIT = 1 << 20;

    CEditUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool bEnable = true) override;
    void SetText(LPCTSTR pstrText) override;

    void SetMaxChar(UINT uMax);
    UINT GetMaxChar() const { return m_uMaxChar; }
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetPasswordMode(bool bPasswordMode);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPromptText(LPCTSTR pstrText) { m_sPrompt = pstrText; }
    // Selection by character index; nEnd -1 means the end of the text.
    void SetSel(int nStart, int nEnd);
    void SetSelAll() { SetSel(0, -1); }
    int GetSelStart() const { return std::min(m_nAnchor, m_nCaret); }
    int GetSelEnd() const { return std::max(m_nAnchor, m_nCaret); }
    int GetCaret() const { return m_nCaret; }

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;

    // The clipboard the edits use: the desktop's when there is one, else the process's own.
    static void SetClipboardText(const std::wstring& strText);
    static std::wstring GetClipboardText();

private:
    std::wstring DisplayText() const;
    // x offsets (relative to the text start) of every caret position.
    std::vector<int> CaretOffsets() const;
    int IndexAtX(int x) const;
    void ReplaceSelection(const std::wstring& strInsert);
    void MoveCaret(int nPos, bool bExtend);
    void ScrollToCaret();
    void RestartBlink();

    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bPasswordMode = false;
    wchar_t m_cPasswordChar = L'\x2022';
    CDuiString m_sPrompt;
    int m_nCaret = 0;
    int m_nAnchor = 0;
    int m_nScroll = 0;
    bool m_bCaretOn = true;
    bool m_bMouseSelecting = false;
    bool m_bHot = false;
    ARGBCOLOR m_dwNativeBkColor = 0xFFFFFFFF;
};

}  // namespace DuiLib
