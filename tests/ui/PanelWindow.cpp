/*
 * Offers setup helpers for panel tests: the offscreen display with the build's skin folder, the UI
 * language, fresh temporary folders and the screenshot folder. CPanelWindow creates a 650 by 520
 * popup at the top-left corner. On WM_CREATE it builds its layout through RunCreationProcedure
 * with a CDownload as builder callback. Every other message goes to the paint manager first and to
 * the default window handling only when the paint manager does not take it.
 */
#include "tests/ui/PanelWindow.h"

#include <cstdlib>
#include <filesystem>

#include "i18n/LanguageManager.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "tests/ui/TestSystem.h"

namespace rwtest {

void UseBuiltSkin() {
    UseOffscreenDisplay();
    DuiLib::CPaintManagerUI::SetResourcePath(platform::ToWindowsPath(RW_TEST_SKIN_DIR "/").c_str());
}

void UseLanguage(const std::string& strCode) {
    // An empty code becomes "en".
    CSingleton<CLanguageManager>::GetInstance()->SetLocale(
        strCode.empty() ? "en" : strCode, platform::ToWindowsPath(RW_TEST_SKIN_DIR "/lang"));
}

std::string MakeTempFolder(const char* pTag) {
    return MakeUniqueFolder(std::string("rwuid_") + pTag);
}

std::string ScreenshotFolder() {
    std::string strFolder = RW_TEST_SCREENSHOT_DIR;
    std::error_code ec;
    // The error code keeps an existing folder or a failure from throwing, and the path is returned
    // either way.
    std::filesystem::create_directories(strFolder, ec);
    return strFolder;
}

CPanelWindow::~CPanelWindow() {
    // IsWindow guards against destroying a window that is already gone.
    if (GetHWND() && ::IsWindow(GetHWND())) ::DestroyWindow(GetHWND());
}

HWND CPanelWindow::CreateOffscreen() {
    return Create(nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 0, 650, 520);
}

LRESULT CPanelWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        // The callback object lives only while the layout is being built.
        CDownload callback;
        RunCreationProcedure(*this, m_strLayout.c_str(), &callback, this);
        return 0;
    }
    LRESULT lRes = 0;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace rwtest
