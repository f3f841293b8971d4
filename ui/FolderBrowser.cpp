/*
 * A modal folder picker whose layout is an inline XML string, with the list drawn by a custom
 * control that CreateControl supplies. The CFolderModel member holds the current folder, its rows
 * and the selection. Fill copies the model into the path edit, the list and the enabled state of
 * Up and OK. Every move between folders (Up, Enter in the path edit, the list's activation
 * message) goes through OpenFolder, which hides any refusal, opens the folder in the model and
 * refills the controls. OK goes through Accept; cancel, the close button, Escape and a system
 * close clear the result. Browse reads m_optResult once the modal loop has ended.
 */
#include "ui/FolderBrowser.h"

#include <algorithm>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "ui/BaseImpi.h"
#include "ui/FolderList.h"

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

// The catalogue is asked on each call, so texts follow the current language.
std::wstring Translate(const wchar_t* pKey) {
    return CSingleton<CLanguageManager>::GetInstance()->Translate(pKey);
}

// The cast relies on "folders" being the CFolderListUI that CreateControl built for the layout;
// the result is null when the control is absent.
CFolderListUI* FolderList(CPaintManagerUI& pm) {
    return static_cast<CFolderListUI*>(pm.FindControl(L"folders"));
}

}  // namespace

// The builder asks here for each class it does not know; only "FolderList" is made, and any other
// class gets null.
CControlUI* CFolderBrowser::CreateControl(LPCTSTR pstrClass) {
    return std::wstring(pstrClass) == L"FolderList" ? new CFolderListUI : nullptr;
}

CFolderBrowser::CFolderBrowser(std::wstring strTitle, std::wstring strStart)
    : m_strTitle(std::move(strTitle)), m_strStart(std::move(strStart)) {}

std::optional<std::wstring> CFolderBrowser::Browse(HWND hOwner, const std::wstring& strTitle,
                                                   const std::wstring& strStartFolder) {
    // The dialog lives on this stack frame; ShowModal returns only after it has closed, and the
    // result is read after that.
    CFolderBrowser dlg(strTitle, strStartFolder);
    // A failed Create returns nothing, the same answer a cancel gives. The size repeats the
    // layout's 480 by 440.
    if (!dlg.Create(hOwner, L"", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440)) return std::nullopt;
    dlg.CenterWindow();
    dlg.ShowModal();
    return dlg.m_optResult;
}

std::vector<std::wstring> CFolderBrowser::ListFolders(const std::wstring& strFolder) {
    return CFolderModel::ListFolders(strFolder);
}

std::wstring CFolderBrowser::ParentOf(const std::wstring& strFolder) {
    return CFolderModel::ParentOf(strFolder);
}

bool CFolderBrowser::HasForbiddenCharacter(const std::wstring& strText) {
    return CFolderModel::HasForbiddenCharacter(strText);
}

CDuiString CFolderBrowser::GetSkinFile() { return CDuiString(kLayout); }

void CFolderBrowser::InitWindow() {
    ::SetWindowTextW(GetHWND(), Translate(L"Installation folder of Corvanta Reelwright").c_str());
    BaseImpi::SetApplicationIcon(*this);
    if (CControlUI* pTitle = m_PaintManager.FindControl(L"title"))
        pTitle->SetText(m_strTitle.c_str());
    // Each button's userdata holds its catalogue key ("OK", "Cancel").
    for (const wchar_t* pName : {L"okbtn", L"cancelbtn"}) {
        if (CControlUI* p = m_PaintManager.FindControl(pName))
            p->SetText(Translate(p->GetUserData()).c_str());
    }
    // The nearest existing folder of the start, or the drive list.
    std::wstring strStart = CFolderModel::Normalized(CFolderModel::Trimmed(m_strStart));
    // Walks up to the nearest existing folder. If "C:\A\B" is missing but "C:\A" exists, "C:\A"
    // opens. When nothing exists, the walk ends empty and the drive list opens.
    while (!strStart.empty() && !CFolderModel::IsFolder(strStart))
        strStart = CFolderModel::ParentOf(strStart);
    OpenFolder(strStart);
    if (CControlUI* pList = m_PaintManager.FindControl(L"folders")) pList->SetFocus();
}

void CFolderBrowser::OpenFolder(const std::wstring& strFolder) {
    // The refusal is hidden first, so a message about a rejected path does not stay after the user
    // moves on.
    ShowRefusal(false);
    m_model.Open(strFolder);
    Fill();
}

void CFolderBrowser::ShowRefusal(bool bShow) {
    CControlUI* pMessage = m_PaintManager.FindControl(L"message");
    if (!pMessage) return;
    pMessage->SetText(bShow ? Translate(FORBIDDEN_CHARACTER_MESSAGE).c_str() : L"");
    pMessage->SetVisible(bShow);
}

// An empty folder means the drive list is shown. SetModel also resets the list's scroll and hot
// row.
void CFolderBrowser::Fill() {
    const bool bFolder = !m_model.GetFolder().empty();
    if (CControlUI* pPath = m_PaintManager.FindControl(L"path"))
        pPath->SetText(m_model.GetFolder().c_str());
    if (CFolderListUI* pList = FolderList(m_PaintManager)) pList->SetModel(&m_model);
    if (CControlUI* pUp = m_PaintManager.FindControl(L"upbtn")) pUp->SetEnabled(bFolder);
    // The drive list itself is no folder to pick.
    if (CControlUI* pOk = m_PaintManager.FindControl(L"okbtn")) pOk->SetEnabled(bFolder);
}

void CFolderBrowser::Accept() {
    // A selected row wins over the folder being shown. In "C:\Data" with "Logs" selected, the pick
    // is the normalized selected path. With no selection the pick is "C:\Data". In the drive list
    // with no selection nothing happens.
    std::wstring strPick = m_model.SelectedPath();
    if (!strPick.empty())
        strPick = CFolderModel::Normalized(strPick);
    else if (!m_model.GetFolder().empty())
        strPick = m_model.GetFolder();
    else
        return;
    // A folder the host allows but Windows does not stays unpicked, and the
    // dialog says why.
    if (CFolderModel::HasForbiddenCharacter(strPick)) {
        ShowRefusal(true);
        return;
    }
    // The result is stored before Close so that Browse finds it once ShowModal returns.
    m_optResult = strPick;
    Close(IDOK);
}

void CFolderBrowser::Notify(TNotifyUI& msg) {
    // A message without a sender gets an empty name, which matches no control below.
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
            // Coming up from "C:\Data\Logs" opens "C:\Data" and selects the "Logs" row.
            std::wstring strOld = m_model.GetFolder();
            OpenFolder(CFolderModel::ParentOf(strOld));
            // Select the folder we came from.
            std::wstring strName = strOld.substr(strOld.rfind(L'\\') + 1);
            if (m_model.GetFolder().empty())
                strName = CFolderModel::Normalized(strOld.substr(0, 3));
            const std::vector<std::wstring>& vecRows = m_model.GetRows();
            auto it = std::find(vecRows.begin(), vecRows.end(), strName);
            if (CFolderListUI* pList = FolderList(m_PaintManager)) {
                // When the name is not among the rows, the selection is left as it is, but the
                // list still gets the focus.
                if (it != vecRows.end()) pList->Select(static_cast<int>(it - vecRows.begin()));
                // The keys go on walking the list.
                pList->SetFocus();
            }
            return;
        }
    }
    if (msg.sType == DUI_MSGTYPE_RETURN && sName == L"path") {
        // A typed path is trimmed and normalized. A path with a forbidden character is refused and
        // not opened. A path that is no folder is ignored, and the typed text stays in the edit.
        std::wstring strTyped =
            CFolderModel::Normalized(CFolderModel::Trimmed(msg.pSender->GetText().Str()));
        if (CFolderModel::HasForbiddenCharacter(strTyped)) {
            ShowRefusal(true);
            return;
        }
        // OpenFolder refills the edit, so the typed text is replaced by the model's form of the
        // folder.
        if (CFolderModel::IsFolder(strTyped)) OpenFolder(strTyped);
        return;
    }
}

LRESULT CFolderBrowser::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
    // Posted by the list on a double click or on Enter; the selected row is opened, and nothing
    // happens without a selection.
    if (uMsg == CFolderListUI::WM_FOLDER_ACTIVATE) {
        std::wstring strSelected = m_model.SelectedPath();
        if (!strSelected.empty()) OpenFolder(strSelected);
        return 0;
    }
    // Escape cancels the same way the cancel button does.
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        m_optResult.reset();
        Close(IDCANCEL);
        return 0;
    }
    // Every other message goes on to the base window's handling.
    bHandled = FALSE;
    return 0;
}

LRESULT CFolderBrowser::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // A close from the system is a cancel.
    if ((wParam & 0xFFF0) == SC_CLOSE) m_optResult.reset();
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

// Nothing more than the base is done here; the dialog object belongs to Browse's stack frame.
void CFolderBrowser::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }
