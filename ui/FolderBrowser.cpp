#include "ui/FolderBrowser.h"

#include <cairo.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <numbers>

#include "i18n/LanguageManager.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

using namespace DuiLib;

namespace {

// The layout of the dialog: the shell's dialog is not part of the skin, so its
// look lives here, in the skin's fonts and colours. Texts come from the catalogue.
const wchar_t* const kLayout =
    LR"(<Window size="480,440" caption="0,0,0,48" roundcorner="12,12">
  <Font id="0" name="Noto Sans CJK JP" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK JP" size="15" bold="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9CED8" borderround="12,12">
    <HorizontalLayout height="48" inset="18,8,10,8">
      <Label name="title" font="1" textcolor="#FF1B1E28" endellipsis="true"/>
      <Button name="closebtn" width="32" text="&#x2715;" textcolor="#FF6B7280" hottextcolor="#FF1F2329"
              hotbkcolor="#FFF0F2F5" borderround="8,8"/>
    </HorizontalLayout>
    <HorizontalLayout height="36" inset="18,0,18,0" childpadding="8">
      <Button name="upbtn" width="36" text="&#x2191;" textcolor="#FF5E6577" hottextcolor="#FF5B3DF5" bkcolor="#FFFFFFFF"
              hotbkcolor="#FFF6F4FF" pushedbkcolor="#FFECE8FF" bordercolor="#FFD3D7DF" bordersize="1" borderround="8,8"/>
      <Edit name="path" textcolor="#FF1F2329"/>
    </HorizontalLayout>
    <FolderList name="folders" padding="18,12,18,0"/>
    <Label name="message" height="40" padding="18,4,18,0" textcolor="#FFD93025" wordbreak="true" visible="false"/>
    <HorizontalLayout height="68" inset="18,16,18,16" childpadding="10">
      <Control/>
      <Button name="cancelbtn" width="100" textcolor="#FF1B1E28" bkcolor="#FFFFFFFF" hotbkcolor="#FFF6F4FF"
              pushedbkcolor="#FFECE8FF" bordercolor="#FFD3D7DF" bordersize="1" borderround="8,8" userdata="Cancel"/>
      <Button name="okbtn" width="100" textcolor="#FFFFFFFF" bkcolor="#FF5B3DF5" hotbkcolor="#FF6C52F5"
              pushedbkcolor="#FF4A2FD8" disabledbkcolor="#FFE6E8EE" disabledtextcolor="#FFA0A6B3" borderround="8,8"
              userdata="OK"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

constexpr UINT WM_FOLDER_ACTIVATE = WM_USER + 300;
constexpr int kRowHeight = 30;

std::wstring Translate(const wchar_t* pKey) {
    return CSingleton<CLanguageManager>::GetInstance()->Translate(pKey);
}

bool IsFolder(const std::wstring& strWindowsPath) {
    std::optional<std::string> optHost = platform::ToHostPath(strWindowsPath);
    std::error_code ec;
    return optHost && std::filesystem::is_directory(*optHost, ec);
}

std::wstring Trimmed(const std::wstring& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Drive roots keep their backslash ("C:\"); other folders lose trailing ones.
std::wstring Normalized(std::wstring s) {
    std::replace(s.begin(), s.end(), L'/', L'\\');
    while (s.size() > 3 && s.back() == L'\\') s.pop_back();
    if (s.size() == 2 && s[1] == L':') s += L'\\';
    if (s.size() >= 2 && s[1] == L':')
        s[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(s[0])));
    return s;
}

}  // namespace

// The scrolling list of folder names: click selects, double click or Enter opens,
// the wheel and the arrow keys move through it.
class CFolderListUI : public CControlUI {
public:
    LPCTSTR GetClass() const override { return L"FolderListUI"; }
    UINT GetControlFlags() const override { return UIFLAG_TABSTOP; }

    void SetNames(const std::vector<std::wstring>* pNames, int* pSelected) {
        m_pNames = pNames;
        m_pSelected = pSelected;
        m_nTop = 0;
        m_nHot = -1;
        Invalidate();
    }

    int RowAt(POINT pt) const {
        if (!m_pNames || pt.y < m_rcItem.top || pt.y >= m_rcItem.bottom) return -1;
        int i = m_nTop + (pt.y - m_rcItem.top - 4) / kRowHeight;
        return i >= 0 && i < static_cast<int>(m_pNames->size()) ? i : -1;
    }

    int VisibleRows() const { return std::max(1, (GetHeight() - 8) / kRowHeight); }

    void Select(int i) {
        if (!m_pNames || !m_pSelected) return;
        int n = static_cast<int>(m_pNames->size());
        if (n == 0) return;
        i = std::clamp(i, 0, n - 1);
        *m_pSelected = i;
        if (i < m_nTop) m_nTop = i;
        if (i >= m_nTop + VisibleRows()) m_nTop = i - VisibleRows() + 1;
        Invalidate();
    }

    void DoEvent(TEventUI& event) override {
        switch (event.Type) {
            case UIEVENT_SETFOCUS:
            case UIEVENT_KILLFOCUS:
                CControlUI::DoEvent(event);
                return;
            case UIEVENT_BUTTONDOWN: {
                int i = RowAt(event.ptMouse);
                if (i >= 0) Select(i);
                return;
            }
            case UIEVENT_DBLCLICK: {
                int i = RowAt(event.ptMouse);
                if (i >= 0) {
                    Select(i);
                    ::PostMessageW(m_pManager->GetPaintWindow(), WM_FOLDER_ACTIVATE, 0, 0);
                }
                return;
            }
            case UIEVENT_MOUSEMOVE: {
                int i = RowAt(event.ptMouse);
                if (i != m_nHot) {
                    m_nHot = i;
                    Invalidate();
                }
                return;
            }
            case UIEVENT_MOUSELEAVE:
                m_nHot = -1;
                Invalidate();
                return;
            case UIEVENT_SCROLLWHEEL: {
                int n = m_pNames ? static_cast<int>(m_pNames->size()) : 0;
                int nDelta = static_cast<int16_t>(static_cast<uint16_t>(event.wParam));
                m_nTop =
                    std::clamp(m_nTop + (nDelta > 0 ? -3 : 3), 0, std::max(0, n - VisibleRows()));
                Invalidate();
                return;
            }
            case UIEVENT_KEYDOWN:
                if (!m_pSelected) return;
                if (event.chKey == VK_DOWN)
                    Select(*m_pSelected + 1);
                else if (event.chKey == VK_UP)
                    Select(*m_pSelected - 1);
                else if (event.chKey == VK_HOME)
                    Select(0);
                else if (event.chKey == VK_END)
                    Select(1 << 30);
                else if (event.chKey == VK_RETURN && *m_pSelected >= 0)
                    ::PostMessageW(m_pManager->GetPaintWindow(), WM_FOLDER_ACTIVATE, 0, 0);
                return;
            default:
                CControlUI::DoEvent(event);
        }
    }

    void PaintBkColor(HDC hDC) override {
        CRenderEngine::FillRoundRect(hDC, m_rcItem, 10, 10, 0xFFF8F9FB);
        CRenderEngine::DrawRoundRect(
            hDC, m_rcItem, m_bFocused && m_pManager->IsFocusVisible() ? 2 : 1, 10, 10,
            m_bFocused && m_pManager->IsFocusVisible() ? 0xFF3D7BFF : 0xFFE3E6EB);
    }

    void PaintText(HDC hDC) override {
        if (!m_pNames) return;
        cairo_t* cr = GetDCCairo(hDC);
        cairo_save(cr);
        cairo_rectangle(cr, m_rcItem.left, m_rcItem.top + 4, GetWidth(), GetHeight() - 8);
        cairo_clip(cr);
        int nRows = VisibleRows() + 1;
        for (int k = 0; k < nRows; ++k) {
            int i = m_nTop + k;
            if (i >= static_cast<int>(m_pNames->size())) break;
            RECT rcRow{m_rcItem.left + 4, m_rcItem.top + 4 + k * kRowHeight, m_rcItem.right - 4,
                       m_rcItem.top + 4 + (k + 1) * kRowHeight};
            bool bSelected = m_pSelected && *m_pSelected == i;
            if (bSelected)
                CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, 0xFFDDE7FF);
            else if (i == m_nHot)
                CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, 0xFFEEF1F5);
            PaintFolderIcon(cr, rcRow.left + 10, (rcRow.top + rcRow.bottom) / 2.0);
            RECT rcText{rcRow.left + 36, rcRow.top, rcRow.right - 8, rcRow.bottom};
            CRenderEngine::DrawText(hDC, m_pManager, rcText,
                                    (*m_pNames)[static_cast<size_t>(i)].c_str(), 0xFF1F2329, -1,
                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
        if (m_pNames->empty())
            CRenderEngine::DrawText(hDC, m_pManager, m_rcItem, Translate(L"No folders").c_str(),
                                    0xFF9AA1AC, -1, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        cairo_restore(cr);
    }

private:
    static void PaintFolderIcon(cairo_t* cr, double x, double cy) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.98, 0.76, 0.27);
        cairo_move_to(cr, x, cy - 6);
        cairo_line_to(cr, x + 6, cy - 6);
        cairo_line_to(cr, x + 8, cy - 4);
        cairo_line_to(cr, x + 17, cy - 4);
        cairo_line_to(cr, x + 17, cy + 7);
        cairo_line_to(cr, x, cy + 7);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1.0, 0.84, 0.40);
        cairo_rectangle(cr, x, cy - 2, 17, 9);
        cairo_fill(cr);
        cairo_restore(cr);
    }

    const std::vector<std::wstring>* m_pNames = nullptr;
    int* m_pSelected = nullptr;
    int m_nTop = 0;
    int m_nHot = -1;
};

CControlUI* CFolderBrowser::CreateControl(LPCTSTR pstrClass) {
    return std::wstring(pstrClass) == L"FolderList" ? new CFolderListUI : nullptr;
}

CFolderBrowser::CFolderBrowser(std::wstring strTitle, std::wstring strStart)
    : m_strTitle(std::move(strTitle)), m_strStart(std::move(strStart)) {}

std::optional<std::wstring> CFolderBrowser::Browse(HWND hOwner, const std::wstring& strTitle,
                                                   const std::wstring& strStartFolder) {
    CFolderBrowser dlg(strTitle, strStartFolder);
    if (!dlg.Create(hOwner, L"FolderBrowser", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440))
        return std::nullopt;
    dlg.CenterWindow();
    dlg.ShowModal();
    return dlg.m_optResult;
}

std::vector<std::wstring> CFolderBrowser::ListFolders(const std::wstring& strFolder) {
    std::vector<std::wstring> vecNames;
    if (strFolder.empty()) {
        for (wchar_t c = L'A'; c <= L'Z'; ++c) {
            std::wstring strRoot = std::wstring(1, c) + L":\\";
            if (IsFolder(strRoot)) vecNames.push_back(strRoot);
        }
        return vecNames;
    }
    std::optional<std::string> optHost = platform::ToHostPath(strFolder);
    if (!optHost) return vecNames;
    std::error_code ec;
    std::filesystem::directory_iterator it(
        *optHost, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code ecType;
        if (!it->is_directory(ecType)) continue;
        std::string strName = it->path().filename().string();
        if (strName.empty() || strName[0] == '.') continue;
        std::wstring strWide = platform::FromUtf8(strName);
        // Names that Windows paths cannot carry are left out.
        if (strWide.empty() || strWide.find_first_of(L"\\:") != std::wstring::npos ||
            HasForbiddenCharacter(strWide))
            continue;
        vecNames.push_back(strWide);
    }
    std::sort(vecNames.begin(), vecNames.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](wchar_t x, wchar_t y) {
                                                return std::towlower(static_cast<wint_t>(x)) <
                                                       std::towlower(static_cast<wint_t>(y));
                                            });
    });
    return vecNames;
}

std::wstring CFolderBrowser::ParentOf(const std::wstring& strFolder) {
    std::wstring s = Normalized(strFolder);
    if (s.size() <= 3) return std::wstring();
    size_t nPos = s.rfind(L'\\');
    if (nPos == std::wstring::npos) return std::wstring();
    if (nPos <= 2) return s.substr(0, 3);
    return s.substr(0, nPos);
}

CDuiString CFolderBrowser::GetSkinFile() { return CDuiString(kLayout); }

void CFolderBrowser::InitWindow() {
    if (CControlUI* pTitle = m_PaintManager.FindControl(L"title"))
        pTitle->SetText(m_strTitle.c_str());
    for (const wchar_t* pName : {L"okbtn", L"cancelbtn"}) {
        if (CControlUI* p = m_PaintManager.FindControl(pName))
            p->SetText(Translate(p->GetUserData()).c_str());
    }
    // The nearest existing folder of the start, or the drive list.
    std::wstring strStart = Normalized(Trimmed(m_strStart));
    while (!strStart.empty() && !IsFolder(strStart)) strStart = ParentOf(strStart);
    OpenFolder(strStart);
    if (CControlUI* pList = m_PaintManager.FindControl(L"folders")) pList->SetFocus();
}

void CFolderBrowser::OpenFolder(const std::wstring& strFolder) {
    ShowRefusal(false);
    m_strFolder = strFolder.empty() ? std::wstring() : Normalized(strFolder);
    m_vecNames = ListFolders(m_strFolder);
    m_nSelected = -1;
    Fill();
}

bool CFolderBrowser::HasForbiddenCharacter(const std::wstring& strText) {
    for (wchar_t c : strText) {
        if (c < 0x20 || c == 0x7F || std::wcschr(L"\"<>|?*", c)) return true;
    }
    return false;
}

void CFolderBrowser::ShowRefusal(bool bShow) {
    CControlUI* pMessage = m_PaintManager.FindControl(L"message");
    if (!pMessage) return;
    pMessage->SetText(bShow ? Translate(FORBIDDEN_CHARACTER_MESSAGE).c_str() : L"");
    pMessage->SetVisible(bShow);
}

void CFolderBrowser::Fill() {
    if (CControlUI* pPath = m_PaintManager.FindControl(L"path"))
        pPath->SetText(m_strFolder.c_str());
    if (auto* pList = static_cast<CFolderListUI*>(m_PaintManager.FindControl(L"folders")))
        pList->SetNames(&m_vecNames, &m_nSelected);
    if (CControlUI* pUp = m_PaintManager.FindControl(L"upbtn"))
        pUp->SetEnabled(!m_strFolder.empty());
    // The drive list itself is no folder to pick.
    if (CControlUI* pOk = m_PaintManager.FindControl(L"okbtn"))
        pOk->SetEnabled(!m_strFolder.empty());
}

std::wstring CFolderBrowser::ChildPath(const std::wstring& strName) const {
    if (m_strFolder.empty()) return strName;
    if (m_strFolder.back() == L'\\') return m_strFolder + strName;
    return m_strFolder + L"\\" + strName;
}

void CFolderBrowser::Accept() {
    std::wstring strPick;
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_vecNames.size()))
        strPick = Normalized(ChildPath(m_vecNames[static_cast<size_t>(m_nSelected)]));
    else if (!m_strFolder.empty())
        strPick = m_strFolder;
    else
        return;
    // A folder the host allows but Windows does not stays unpicked, and the
    // dialog says why.
    if (HasForbiddenCharacter(strPick)) {
        ShowRefusal(true);
        return;
    }
    m_optResult = strPick;
    Close(IDOK);
}

void CFolderBrowser::Notify(TNotifyUI& msg) {
    CDuiString sName = msg.pSender ? msg.pSender->GetName() : CDuiString();
    if (msg.sType == DUI_MSGTYPE_CLICK) {
        if (sName == L"okbtn") {
            Accept();
            return;
        }
        if (sName == L"cancelbtn" || sName == L"closebtn") {
            m_optResult.reset();
            Close(IDCANCEL);
            return;
        }
        if (sName == L"upbtn") {
            std::wstring strOld = m_strFolder;
            OpenFolder(ParentOf(m_strFolder));
            // Select the folder we came from.
            std::wstring strName = strOld.substr(strOld.rfind(L'\\') + 1);
            if (m_strFolder.empty()) strName = Normalized(strOld.substr(0, 3));
            auto it = std::find(m_vecNames.begin(), m_vecNames.end(), strName);
            if (auto* pList = static_cast<CFolderListUI*>(m_PaintManager.FindControl(L"folders"))) {
                if (it != m_vecNames.end())
                    pList->Select(static_cast<int>(it - m_vecNames.begin()));
                // The keys go on walking the list.
                pList->SetFocus();
            }
            return;
        }
    }
    if (msg.sType == DUI_MSGTYPE_RETURN && sName == L"path") {
        std::wstring strTyped = Normalized(Trimmed(msg.pSender->GetText().Str()));
        if (HasForbiddenCharacter(strTyped)) {
            ShowRefusal(true);
            return;
        }
        if (IsFolder(strTyped)) OpenFolder(strTyped);
        return;
    }
}

LRESULT CFolderBrowser::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (uMsg == WM_FOLDER_ACTIVATE) {
        if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_vecNames.size()))
            OpenFolder(ChildPath(m_vecNames[static_cast<size_t>(m_nSelected)]));
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        m_optResult.reset();
        Close(IDCANCEL);
        return 0;
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CFolderBrowser::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // A close from the system is a cancel.
    if ((wParam & 0xFFF0) == SC_CLOSE) m_optResult.reset();
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void CFolderBrowser::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }
