// What the options-window and dialog tests share: a machine folder and a fresh
// installation context per test, the shipped skin beside the test program, a
// browser stand-in that records the addresses it is asked to open, and helpers
// that click controls by name, answer a modal dialog from inside its loop and
// save screenshots. Linux: the windows run without a display; Windows: real
// windows in the build's Wine prefix (TestSystem.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/ui/TestSystem.h"
#include "toolkit/UITest.h"
#include "toolkit/UIlib.h"
#include "ui/ConfirmDialog.h"
#include "ui/MainWindow.h"

class CUiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the user's language, as the system reports it, pCode ("en", "ja",
    // "zh_CN.UTF-8", ...); false where the system's cannot change in the
    // process (Windows: the test run's own) and is another.
    static bool SetUserLanguage(const char* pCode);
    // Opens the options window with its top-left corner at (x, y) and waits until
    // the licence line has been laid out. The window deletes itself when closed:
    // use the pointer only while IsWindow(hWnd).
    CMainWindow* OpenMainWindow(HWND& hWnd, int x = 100, int y = 100);
    static DuiLib::CControlUI* Find(DuiLib::CPaintManagerUI& pm, const wchar_t* pName);
    // Clicks the centre of a named control; false when the control is missing.
    static bool ClickControl(HWND hWnd, DuiLib::CPaintManagerUI& pm, const wchar_t* pName);
    static bool PumpUntilClosed(HWND hWnd, int nTimeoutMs = 5000);
    static void CloseMainWindow(HWND hWnd);
    static void DrainQuit();
    // Runs fn once on the first confirmation dialog that becomes active (from
    // inside its modal loop).
    void WhenDialogShows(std::function<void(CConfirmDialog&)> fn);
    bool DialogWasShown() const { return m_bDialogSeen; }
    // Addresses the browser stand-in was started with, one a line.
    std::string WaitForOpenedPages(size_t nLines, int nTimeoutMs = 5000) const;
    static void SaveScreenshot(HWND hWnd, const std::string& strName);
    // Registers a previous installation the way the product's installer does.
    static void RegisterPreviousInstall();
    // Creates a host folder of the test's machine (drive_d, ...).
    void MakeHostFolder(const std::string& strRelative) const;
    // Linux: "drive_d/x" in the test's machine folder; Windows: D:\x.
    std::string HostPath(const std::string& strRelative) const;

    std::string m_strRoot;
    std::string m_strMachine;  // Linux
    std::string m_strPagesFile;
    bool m_bDialogSeen = false;

private:
    class CProbe;
    CProbe* m_pProbe = nullptr;
#ifdef _WIN32
    std::unique_ptr<rwtest::CBrowserStandIn> m_pBrowser;
#endif
};
