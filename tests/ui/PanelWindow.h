// A window that builds the shipped download layout with the download window's
// builder callback and nothing else, for tests of the progress panel and the
// slideshow without the flow. Linux: runs without a display unless
// SDL_VIDEODRIVER is set; Windows: a real window. UI thread only.
#pragma once

#include <string>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"
#include "ui/Download.h"

namespace rwtest {

// Points the toolkit at the build's skin folder and picks the offscreen display.
void UseBuiltSkin();
// Makes strCode the UI language with the shipped catalogues ("" or "en": English).
void UseLanguage(const std::string& strCode);
// A fresh temporary folder of the test's own (host path, no trailing slash).
std::string MakeTempFolder(const char* pTag);
// Where the tests keep their screenshots in the build tree.
std::string ScreenshotFolder();

class CPanelWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    explicit CPanelWindow(std::wstring strLayout = L"DownloadUI.xml")
        : m_strLayout(std::move(strLayout)) {}
    ~CPanelWindow() override;

    HWND CreateOffscreen();
    DuiLib::CControlUI* Find(const wchar_t* pName) { return m_pm.FindControl(pName); }
    void Notify(DuiLib::TNotifyUI&) override {}

protected:
    LPCTSTR GetWindowClassName() const override { return L"PanelWindow"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring m_strLayout;
};

}  // namespace rwtest
