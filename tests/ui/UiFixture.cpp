#include "tests/ui/UiFixture.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "context/InstallPublic.h"
#include "platform/Registry.h"
#include "platform/Singleton.h"
#include "platform/UserLanguage.h"
#include "platform/Utf8.h"
#include "tests/support/Wait.h"
#include "tests/ui/TestSystem.h"

using namespace DuiLib;

namespace {

const wchar_t* const kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CV-39B9213B-B182-41FB-B149-"
    L"CD1016372F9C}_is1";

std::string ReadAll(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// A hidden window whose timer looks for the active confirmation dialog while a
// modal loop runs, and hands it to the test once.
class CUiFixture::CProbe : public CWindowWnd {
public:
    std::function<void(CConfirmDialog&)> m_fn;
    bool* m_pSeen = nullptr;

protected:
    LPCTSTR GetWindowClassName() const override { return L"TestProbe"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_TIMER && m_fn) {
            HWND hActive = ::GetActiveWindow();
            auto* pWindow =
                hActive ? static_cast<CWindowWnd*>(::GetWindowUserData(hActive)) : nullptr;
            if (auto* pDialog = dynamic_cast<CConfirmDialog*>(pWindow)) {
                auto fn = std::move(m_fn);
                m_fn = nullptr;
                *m_pSeen = true;
                ::KillTimer(m_hWnd, 1);
                pDialog->GetPaintManager().UpdateLayout();
                fn(*pDialog);
            }
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};

void CUiFixture::SetUp() {
    rwtest::UseOffscreenDisplay();
    m_strRoot = rwtest::MakeUniqueFolder("rw-uioptions");
    ASSERT_FALSE(m_strRoot.empty());
    m_strPagesFile = m_strRoot + "/pages.txt";
#ifdef _WIN32
    // The machine is the build's Wine prefix: only there may the tests change it.
    if (!rwtest::IsTestMachine())
        GTEST_SKIP() << "not the build's test prefix (drive D: has no test mark)";
    rwtest::ResetTestMachine();
    m_pBrowser = std::make_unique<rwtest::CBrowserStandIn>(m_strPagesFile);
#else
    m_strMachine = m_strRoot + "/machine";
    std::filesystem::create_directories(m_strMachine + "/drive_c");
    std::filesystem::create_directories(m_strMachine + "/drive_d");
    std::ofstream(m_strMachine + "/machine.ini") << "[Machine]\nArchitecture=9\n";
    rwtest::SetEnv("RW_MACHINE_DIR", m_strMachine);

    // The browser stand-in appends every address it gets to a file.
    std::string strBrowser = m_strRoot + "/browser.sh";
    std::ofstream(strBrowser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_strPagesFile << "'\n";
    std::filesystem::permissions(strBrowser, std::filesystem::perms::owner_all);
    rwtest::SetEnv("BROWSER", strBrowser);
#endif
    // Windows: the test run starts English (tests/ui/CMakeLists.txt); the runs
    // in other languages take only the cases that ask for theirs.
    SetUserLanguage("en");

    CPaintManagerUI::SetResourcePath(
        (CPaintManagerUI::GetInstancePath() + L"skin_anima\\").GetData());
    CSingleton<CInstallPublic>::DestroyInstance();
    CSingleton<CInstallPublic>::GetInstance()->LoadConfig(CPaintManagerUI::GetInstancePath().Str());

    m_pProbe = new CProbe();
    m_pProbe->m_pSeen = &m_bDialogSeen;
    m_pProbe->Create(nullptr, L"probe", WS_POPUP, 0, 0, 0, 1, 1);
}

void CUiFixture::TearDown() {
    // Windows a failed test left open are closed before the next test runs.
    if (m_pProbe) {
        ::DestroyWindow(m_pProbe->GetHWND());
        delete m_pProbe;
        m_pProbe = nullptr;
    }
    UITest::PumpPending();
#ifdef _WIN32
    m_pBrowser.reset();
    rwtest::ResetTestMachine();
#else
    rwtest::UnsetEnv("RW_MACHINE_DIR");
    rwtest::UnsetEnv("BROWSER");
#endif
    CSingleton<CInstallPublic>::DestroyInstance();
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
}

bool CUiFixture::SetUserLanguage(const char* pCode) {
#ifdef _WIN32
    // The account's language is the one the test run started with (LC_ALL
    // under Wine); it cannot change inside the process.
    return platform::GetUserLanguageCode() == platform::LanguageCodeOfLocale(pCode);
#else
    rwtest::SetEnv("LANGUAGE", pCode);
    return true;
#endif
}

std::string CUiFixture::HostPath(const std::string& strRelative) const {
#ifdef _WIN32
    // "drive_d/x" is D:\x of the test machine.
    if (strRelative.size() >= 7 && strRelative.compare(0, 6, "drive_") == 0)
        return std::string(1, static_cast<char>(std::toupper(strRelative[6]))) + ":" +
               strRelative.substr(7);
    return strRelative;
#else
    return m_strMachine + "/" + strRelative;
#endif
}

CMainWindow* CUiFixture::OpenMainWindow(HWND& hWnd, int x, int y) {
    auto* pMain = new CMainWindow();
    hWnd = pMain->Create(
        nullptr, L"Online installation",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        0, 650, 520);
    EXPECT_NE(hWnd, nullptr);
    ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pMain->ShowWindow(true, true);
    // The licence line is laid out by a timer once the window has been painted:
    // its pieces then have their measured widths.
    CControlUI* pTps = pMain->m_pm.FindControl(L"LicenseTps");
    UITest::PumpUntil([&] { return !pTps || pTps->GetMaxWidth() < 9999; }, 5000);
    UITest::PumpPending();
    return pMain;
}

CControlUI* CUiFixture::Find(CPaintManagerUI& pm, const wchar_t* pName) {
    return pm.FindControl(pName);
}

bool CUiFixture::ClickControl(HWND hWnd, CPaintManagerUI& pm, const wchar_t* pName) {
    pm.UpdateLayout();
    CControlUI* pControl = pm.FindControl(pName);
    if (!pControl || !pControl->IsVisible()) return false;
    const RECT& rc = pControl->GetPos();
    UITest::Click(hWnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return true;
}

bool CUiFixture::PumpUntilClosed(HWND hWnd, int nTimeoutMs) {
    bool bClosed = UITest::PumpUntil([&] { return !::IsWindow(hWnd); }, nTimeoutMs);
    DrainQuit();
    return bClosed;
}

void CUiFixture::CloseMainWindow(HWND hWnd) {
    if (::IsWindow(hWnd)) ::DestroyWindow(hWnd);
    DrainQuit();
}

// A closed options window ends its message loop with a quit message; the tests
// run no such loop, so the message is taken out before it ends a later modal one.
void CUiFixture::DrainQuit() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void CUiFixture::WhenDialogShows(std::function<void(CConfirmDialog&)> fn) {
    m_bDialogSeen = false;
    m_pProbe->m_fn = std::move(fn);
    ::SetTimer(m_pProbe->GetHWND(), 1, 10, nullptr);
}

std::string CUiFixture::WaitForOpenedPages(size_t nLines, int nTimeoutMs) const {
    std::string strText;
    rwtest::WaitUntil(
        [&] {
            strText = ReadAll(m_strPagesFile);
            return static_cast<size_t>(std::count(strText.begin(), strText.end(), '\n')) >= nLines;
        },
        std::chrono::milliseconds(nTimeoutMs));
    return strText;
}

void CUiFixture::SaveScreenshot(HWND hWnd, const std::string& strName) {
    std::filesystem::create_directories(RW_SCREENSHOT_DIR);
    EXPECT_TRUE(
        UITest::SaveWindowPng(hWnd, std::string(RW_SCREENSHOT_DIR) + "/" + strName + ".png"));
}

void CUiFixture::RegisterPreviousInstall() {
    auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE, kUninstallKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->SetString(L"InstallLocation", L"C:\\Program Files\\Corvanta Reelwright"));
}

void CUiFixture::MakeHostFolder(const std::string& strRelative) const {
    std::filesystem::create_directories(HostPath(strRelative));
}
