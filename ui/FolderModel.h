// CFolderModel: what the folder picker shows, apart from any window: the folder being
// shown (empty: the drive list), its subfolders as rows, the selected row, and the
// rules for Windows folders (listing, parent, the normal form of a typed path).
// The static rules read the file system through the platform's drive table and may
// run on any thread; an instance belongs to its dialog's UI thread.
#pragma once

#include <string>
#include <vector>

class CFolderModel {
public:
    // The subfolder names of a Windows folder (hidden ones left out), sorted without
    // regard to case; empty when the folder cannot be read. With an empty folder:
    // the drives that exist ("C:\", "Z:\", ...).
    static std::vector<std::wstring> ListFolders(const std::wstring& strFolder);
    // The parent of a Windows folder ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"), or empty
    // above a drive's root.
    static std::wstring ParentOf(const std::wstring& strFolder);
    // Forward slashes become backslashes and the drive letter upper case; drive roots
    // keep their backslash ("C:\"), other folders lose trailing ones.
    static std::wstring Normalized(std::wstring strPath);
    // The text without blanks at either end.
    static std::wstring Trimmed(const std::wstring& strText);
    // True when the Windows path maps to an existing folder.
    static bool IsFolder(const std::wstring& strWindowsPath);
    // True when a folder text holds a character that Windows forbids in names
    // (" < > | ? * and control characters).
    static bool HasForbiddenCharacter(const std::wstring& strText);

    // Shows a folder (empty: the drive list) with its rows and no row selected.
    void Open(const std::wstring& strFolder);
    // The Windows path of a row of the folder shown.
    std::wstring ChildPath(const std::wstring& strName) const;
    // The folder of the selected row, or empty with none.
    std::wstring SelectedPath() const;

    const std::wstring& GetFolder() const { return m_strFolder; }
    const std::vector<std::wstring>& GetRows() const { return m_vecNames; }
    int GetSelected() const { return m_nSelected; }
    // Selects row i (-1: none); the caller keeps it within the rows.
    void SetSelected(int i) { m_nSelected = i; }

private:
    std::wstring m_strFolder;  // empty: the drive list
    std::vector<std::wstring> m_vecNames;
    int m_nSelected = -1;
};
