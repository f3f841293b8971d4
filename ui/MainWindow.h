// CMainWindow: the install-options window, the first window of the installer.
//
// Built from "MainUI.xml". The user picks the installation folder and the UI
// language, accepts the licence terms, decides on the experience programme and
// presses "InstallNow". The window writes its decisions into the installation
// context (CInstallPublic) and closes; the context's result is then 1 when the
// user chose to install, 0 otherwise. Quitting asks first (CQuitDialog), from
// the close button or from the system (Alt+F4, the window manager); a
// termination request (WM_ENDSESSION) quits without asking. A registered
// previous installation asks before going on (CInstallCheckDialog).
//
// Created with new by the entry; it deletes itself after its final message.
// UI thread only. Controls missing from the layout are skipped silently.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Combo.h"
#include "toolkit/Control.h"
#include "toolkit/Window.h"
#include "ui/BaseImpi.h"

class CMainWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    CMainWindow();

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;

    // Folder-text rules, pure. NormalizeFolder turns every "/" into "\" and
    // drops all trailing "\". EndsWithFolderName is true when the text has a
    // "\" that is not its last character and the part after the last "\"
    // equals strName exactly (case matters).
    static std::wstring NormalizeFolder(std::wstring strText);
    static bool EndsWithFolderName(const std::wstring& strText, const std::wstring& strName);

    // Timer that lays the licence line out once the window has been painted.
    static constexpr UINT_PTR LICENSE_LAYOUT_TIMER = 4;
    // Height the custom-installation area adds to the window.
    static constexpr int CUSTOM_AREA_HEIGHT = 120;

protected:
    LPCTSTR GetWindowClassName() const override { return L"reelwright-options"; }
    UINT GetClassStyle() const override {
        return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    }
    virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

private:
    LRESULT OnCreate();
    bool IsOverDropList(LPARAM lParam) const;
    static bool HasItemNamed(DuiLib::CComboUI* pCombo, const std::wstring& strName);
    LRESULT OnClose();
    LRESULT OnDestroy();
    void InitControls();
    void ApplyLanguage(const std::string& strCode);
    void FillLanguageCombo(const std::string& strCode);
    SIZE MeasureText(const std::wstring& strText, int nFont);
    void PlaceAfter(DuiLib::CControlUI* pFirst, int nFirstFont, DuiLib::CControlUI* pSecond,
                    int nSecondFont, int nGap);
    void PlacePiece(DuiLib::CControlUI* pControl, const RECT& rc);
    void CaptureLicenseSlots();
    void LayoutLicenseLine();
    void ResizeBy(int dx, int dy, int dw, int dh, UINT nFlags);
    void OnInstallNow();
    void OnLicenseCheckClick();
    void OnExperienceClick();
    void OnBrowseFolder();
    void OnToggleCustom();
    void OnItemSelect(DuiLib::TNotifyUI& msg);
    bool ConfirmQuit();
    // The close button, and any close request from outside: asks, then closes.
    void OnCloseButton();
    // A termination request (WM_ENDSESSION): ends at once, without installing.
    void EndSession();
    void OpenLicensePage();
    void OpenPrivacyPage();
    // The product folder name without its leading separator.
    static std::wstring FolderName();
    // The catalogue folder: executable folder + "skin_anima\lang".
    static std::wstring CatalogueFolder();

    std::vector<RECT> m_vecLicenseSlots;
    bool m_bSlotsCaptured = false;
    int m_nGoOn = 0;
    bool m_bClosing = false;  // the window decided to close; WM_CLOSE goes through
    bool m_bAsking = false;   // the quit question is open
};
