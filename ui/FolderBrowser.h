// CFolderBrowser: the installer's own folder picker, standing in for the shell's.
// A modal toolkit dialog over its owner: it starts in a given folder, lists its
// subfolders (double click or Enter opens one, Up goes to the parent, the drives
// are the level above a drive's root), takes a typed path, and returns the chosen
// folder as a Windows path, or nothing when the user cancels or closes it.
// UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/UIlib.h"

class CFolderBrowser : public DuiLib::WindowImplBase {
public:
    // Shows the dialog modally and returns the chosen folder. strTitle is shown as
    // given (already translated); a start folder that does not exist falls back to
    // its nearest existing parent, then to the drive list.
    static std::optional<std::wstring> Browse(HWND hOwner, const std::wstring& strTitle,
                                              const std::wstring& strStartFolder);

    // The subfolder names of a Windows folder (hidden ones left out), sorted without
    // regard to case; empty when the folder cannot be read. With an empty folder:
    // the drives that exist ("C:\", "Z:\", ...).
    static std::vector<std::wstring> ListFolders(const std::wstring& strFolder);
    // The parent of a Windows folder ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"), or empty
    // above a drive's root.
    static std::wstring ParentOf(const std::wstring& strFolder);

    // True when a folder text holds a character that Windows forbids in names
    // (" < > | ? * and control characters): such a folder is never picked nor
    // installed into, since it could also change the installer's command line.
    static bool HasForbiddenCharacter(const std::wstring& strText);
    // The catalogue key of the message that tells the user so.
    static constexpr const wchar_t* FORBIDDEN_CHARACTER_MESSAGE =
        L"A folder name cannot contain \" < > | ? * or control characters.";

    // The folder being shown (empty: the drives), its rows, the row selected (-1: none)
    // and the answer so far.
    const std::wstring& GetCurrentFolder() const { return m_strFolder; }
    int GetSelectedRow() const { return m_nSelected; }
    const std::vector<std::wstring>& GetRows() const { return m_vecNames; }
    const std::optional<std::wstring>& GetResult() const { return m_optResult; }
    void OpenFolder(const std::wstring& strFolder);

protected:
    CFolderBrowser(std::wstring strTitle, std::wstring strStart);
    DuiLib::CDuiString GetSkinFile() override;
    LPCTSTR GetWindowClassName() const override { return L"FolderBrowser"; }
    void InitWindow() override;
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    void Fill();
    std::wstring ChildPath(const std::wstring& strName) const;
    void Accept();
    // Shows the forbidden-character message, or hides it (bShow false).
    void ShowRefusal(bool bShow);

    std::wstring m_strTitle;
    std::wstring m_strStart;
    std::wstring m_strFolder;  // empty: the drive list
    std::vector<std::wstring> m_vecNames;
    int m_nSelected = -1;
    std::optional<std::wstring> m_optResult;
};
