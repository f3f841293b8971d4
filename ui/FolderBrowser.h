// CFolderBrowser: the installer's own folder picker, standing in for the shell's,
// built from a CFolderModel (FolderModel.h) and a CFolderListUI (FolderList.h).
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
#include "ui/FolderModel.h"

class CFolderBrowser : public DuiLib::WindowImplBase {
public:
    // Shows the dialog modally and returns the chosen folder. strTitle is shown as
    // given (already translated); a start folder that does not exist falls back to
    // its nearest existing parent, then to the drive list.
    static std::optional<std::wstring> Browse(HWND hOwner, const std::wstring& strTitle,
                                              const std::wstring& strStartFolder);

    // The folder rules of CFolderModel (FolderModel.h): the subfolders of a Windows
    // folder (the drives for an empty one) and the parent of a folder.
    static std::vector<std::wstring> ListFolders(const std::wstring& strFolder);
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
    const std::wstring& GetCurrentFolder() const { return m_model.GetFolder(); }
    int GetSelectedRow() const { return m_model.GetSelected(); }
    const std::vector<std::wstring>& GetRows() const { return m_model.GetRows(); }
    const std::optional<std::wstring>& GetResult() const { return m_optResult; }
    void OpenFolder(const std::wstring& strFolder);

protected:
    CFolderBrowser(std::wstring strTitle, std::wstring strStart);
    DuiLib::CDuiString GetSkinFile() override;
    LPCTSTR GetWindowClassName() const override { return L"reelwright-folder-browser"; }
    void InitWindow() override;
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    void Fill();
    void Accept();
    // Shows the forbidden-character message, or hides it (bShow false).
    void ShowRefusal(bool bShow);

    std::wstring m_strTitle;
    std::wstring m_strStart;
    CFolderModel m_model;
    std::optional<std::wstring> m_optResult;
};
