// Shared ground of the download-window tests: a temporary machine with its
// profile, Downloads and temporary folders, a throwaway code-signing CA whose
// root the skin's trust file holds (Windows: Authenticode copies of the demo
// installer that the build signed; the machine trusts nothing new), a
// machine with .NET Framework 4.8 (only the product installer is wanted),
// short transfer limits, and the window itself, driven by control name:
// without a display on Linux, a real window on Windows, where the tests run
// on the build's test prefix only and skip elsewhere. UI thread only; one
// window per test process, kept to its end as the entry keeps it (Windows:
// to the test's end, where the window, its jobs and the orchestrator go, so
// that no working file stays open in the test's folder).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "context/InstallPublic.h"
#include "engine/MsgManager.h"
#include "platform/Singleton.h"
#include "tests/installers/InstallerFixture.h"
#include "tests/ui/PanelWindow.h"
#include "toolkit/UITest.h"
#include "ui/DownloadFrame.h"

namespace rwtest {

inline constexpr const char* kSetupName = "CorvantaReelwrightSetup.exe";

long MsSince(std::chrono::steady_clock::time_point t);

class CFrameFixture : public ::testing::Test {
protected:
    // Skin, language, the framework release in the registry and short limits;
    // the derived test then writes the configuration with its manifest URL.
    void SetUp() override;
    void TearDown() override;

    // Writes the skin's Config.ini naming strManifestUrl and loads it into a
    // fresh context, with the installation folder under the test's root.
    void WriteConfig(const std::string& strManifestUrl);

    static CInstallPublic& Ctx() { return *CSingleton<CInstallPublic>::GetInstance(); }
    static int32_t Phase() { return CSingleton<CMsgManager>::GetInstance()->GetPhase(); }

    CDownloadFrame* CreateFrame();
    DuiLib::CControlUI* Find(const wchar_t* pName) { return m_pFrame->m_pm.FindControl(pName); }
    bool Visible(const wchar_t* pName);
    std::wstring Background() { return Find(L"VerticalLayout_background")->GetBkImage(); }
    // Handles the window's messages until fn holds (true) or nMs pass (false);
    // fn is asked after every message, so a state the window only passes
    // through is seen too.
    bool Pump(const std::function<bool()>& fn, int nMs);
    // Clicks the middle of a visible control, as the mouse would.
    void Click(const wchar_t* pName);
    void Screenshot(const std::string& strPage);

    // Signs a copy of the demo installer as "signer" at target (host path).
    void SignDemoSetup(const std::filesystem::path& target);
    // Puts the demo product into the installation folder, as an earlier
    // installation left it; it records each start in ProductStarts().
    void PlaceProduct();
    // Host path of the installation folder and of the record the demo product
    // writes there when it is started.
    std::filesystem::path InstallDir() const { return CInstallerWorld::Host(m_strInstallDir); }
    std::filesystem::path ProductStarts() const { return InstallDir() / "product-starts.txt"; }

    std::string m_strLanguage = "en";
    CInstallerWorld m_world;
    std::wstring m_strInstallDir;
    CDownloadFrame* m_pFrame = nullptr;
};

}  // namespace rwtest
