#include "tests/ui/DownloadFrameFixture.h"

#include <vector>

#include "engine/TransferSettings.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/TrustCheck.h"
#include "platform/Utf8.h"
#include "tests/ui/TestSystem.h"

namespace fs = std::filesystem;
using namespace DuiLib;

namespace rwtest {

long MsSince(std::chrono::steady_clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
            .count());
}

void CFrameFixture::SetUp() {
#ifdef _WIN32
    // The machine is the build's Wine prefix: only there may the tests change it.
    if (!IsTestMachine()) GTEST_SKIP() << "not the build's test prefix (drive D: has no test mark)";
#endif
    // Downloads go to the test's own profile (Windows cannot move the
    // profile through the environment).
    platform::SetProfileFolderForTests(
        platform::ToWindowsPath(Utf8Of(m_world.Downloads().parent_path())));
    UseBuiltSkin();
    UseLanguage(m_strLanguage);
    // A machine with .NET Framework 4.8: only the product installer is wanted.
    auto key = platform::CRegistryKey::Create(
        platform::E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
    ASSERT_TRUE(key && key->SetDword(L"Release", 528040));
    _tagTransferLimits limits;
    limits.nRetryPauseMs = 50;
    limits.nQueryTimeoutMs = 1000;
    SetTransferLimits(limits);
}

namespace {

// The frames of the process: each lives to the process's end, as the entry
// keeps its window.
std::vector<CDownloadFrame*>& KeptFrames() {
    static auto* s_pKept = new std::vector<CDownloadFrame*>();
    return *s_pKept;
}

}  // namespace

void CFrameFixture::TearDown() {
#ifdef _WIN32
    // Windows removes no open file, and the jobs keep their working files
    // open while the window's frame or the orchestrator holds them: the
    // window, its jobs and the orchestrator end here, so that the test's
    // folder can go.
    if (m_pFrame) {
        if (::IsWindow(m_pFrame->GetHWND())) ::DestroyWindow(m_pFrame->GetHWND());
        UITest::PumpPending();
    }
    CSingleton<CMsgManager>::GetInstance()->Shutdown();
    CSingleton<CMsgManager>::DestroyInstance();
    if (m_pFrame) {
        std::erase(KeptFrames(), m_pFrame);
        delete m_pFrame;
        m_pFrame = nullptr;
    }
#endif
    platform::SetProfileFolderForTests(L"");
}

void CFrameFixture::WriteConfig(const std::string& strManifestUrl) {
    WriteFile(m_world.Root() / "app" / "skin_anima" / "Config.ini",
              "[Config]\n"
              "install_software_defaultdir_name=\\Corvanta Reelwright\n"
              "install_software_defaultexe_name=Corvanta Reelwright.exe\n"
              "insatll_software_name=CorvantaReelwrightSetup\n"
              "install_netframe_name=ndp462\n"
              "exe=CConfigOLInteract,Corvanta Reelwright\n"
              "[Settings]\n"
              "manifest_url=" +
                  strManifestUrl +
                  "\n"
                  "trust_file=test-roots.pem\n");
    CSingleton<CInstallPublic>::DestroyInstance();
    Ctx().LoadConfig(platform::ToWindowsPath((m_world.Root() / "app").string()) + L"\\");
    m_strInstallDir = platform::ToWindowsPath(
        (m_world.Root() / "Program Files" / "Corvanta Reelwright").string());
    Ctx().SetInstallDir(m_strInstallDir);
}

CDownloadFrame* CFrameFixture::CreateFrame() {
    m_pFrame = new CDownloadFrame();
    KeptFrames().push_back(m_pFrame);
    m_pFrame->Create(nullptr, L"Online Download", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 100, 100,
                     650, 520);
    return m_pFrame;
}

bool CFrameFixture::Pump(const std::function<bool()>& fn, int nMs) {
#ifdef _WIN32
    // The system's queue is never empty while the slideshow animates slower
    // than its timer (WM_PAINT and WM_TIMER come again at once), so pumping
    // until it runs dry would pass over whole page changes.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Left for the loop that ends on it; nothing after it is handled.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::DispatchMessageW(&msg);
            if (fn()) return true;
            if (std::chrono::steady_clock::now() >= tEnd) return false;
        }
        if (fn()) return true;
        if (std::chrono::steady_clock::now() >= tEnd) return false;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 2, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
#else
    // The toolkit's own queue hands out its timers only when nothing else waits.
    return UITest::PumpUntil(fn, nMs);
#endif
}

bool CFrameFixture::Visible(const wchar_t* pName) {
    CControlUI* p = Find(pName);
    return p && p->IsVisible();
}

void CFrameFixture::Click(const wchar_t* pName) {
    m_pFrame->m_pm.UpdateLayout();
    CControlUI* p = Find(pName);
    ASSERT_TRUE(p && p->IsVisible()) << "no visible " << platform::ToUtf8(pName);
    const RECT& rc = p->GetPos();
    UITest::Click(m_pFrame->GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void CFrameFixture::Screenshot(const std::string& strPage) {
    UITest::PumpPending();
    UITest::SaveWindowPng(m_pFrame->GetHWND(),
                          ScreenshotFolder() + "/" + strPage + "_" + m_strLanguage + ".png");
}

void CFrameFixture::SignDemoSetup(const fs::path& target) {
    fs::create_directories(target.parent_path());
#ifdef _WIN32
    // The build signed a copy with Authenticode.
    fs::copy_file(HostFsPath(RW_SIGNED_DIR) / "signer" / "rw-demo-setup.exe", target,
                  fs::copy_options::overwrite_existing);
#else
    fs::copy_file(RW_DEMO_SETUP, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    std::string strReason;
    ASSERT_TRUE(platform::SignFile(target.string(), (SharedCa() / "signer.key").string(),
                                   (SharedCa() / "signer.pem").string(), "", &strReason))
        << strReason;
#endif
}

void CFrameFixture::PlaceProduct() {
    const fs::path exe = InstallDir() / "Corvanta Reelwright.exe";
    fs::create_directories(exe.parent_path());
    fs::copy_file(HostFsPath(RW_DEMO_SETUP), exe, fs::copy_options::overwrite_existing);
}

}  // namespace rwtest
