// Shared ground of the runner tests: a machine folder (Linux), home,
// Downloads, temporary and installation folders of the test program's own, a
// throwaway code-signing CA trusted through the skin's trust file, a loaded
// configuration, and signed copies of the peer programs in the Downloads
// folder. Linux signs them at test time with the signing tool; the Windows
// build signs them with Authenticode when it builds them (RW_SIGNED_DIR/<who>/
// <program>, by the CA in RW_TEST_CA_DIR). On Windows the uninstall entry, the
// framework's key and running copies of the product are the machine's own
// (tests/support/MachineState.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "context/InstallPublic.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/TrustCheck.h"
#include "platform/Utf8.h"
#include "tests/support/HostFile.h"
#include "tests/support/MachineState.h"
#include "tests/support/TempMachine.h"

namespace rwtest {

inline std::string ReadFile(const std::filesystem::path& p) { return ReadHostFile(p); }

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    WriteHostFile(p, text);
}

// One throwaway CA per test program (making one takes a while).
inline const std::filesystem::path& SharedCa() {
#ifdef _WIN32
    static const std::filesystem::path s_ca = HostFsPath(RW_TEST_CA_DIR);
#else
    static CTempMachine s_holder(false);
    static const std::filesystem::path s_ca = [] {
        const std::filesystem::path ca = s_holder.Root() / "ca";
        const std::string cmd =
            std::string("sh '") + RW_BIN_DIR + "/make-test-ca.sh' '" + ca.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return ca;
    }();
#endif
    return s_ca;
}

class CInstallerWorld {
public:
    // strConfigExtra: further [Config] lines (e.g. "install_netframe=1\n").
    explicit CInstallerWorld(const std::string& strConfigExtra = "") {
        namespace fs = std::filesystem;
        const fs::path root = m_machine.Root();
        m_home = root / "home";
        m_tmp = root / "tmp";
        fs::create_directories(m_home / "Downloads");
        fs::create_directories(m_tmp);
        m_restoreTemp.emplace(kTempVariable);
        SetEnv(kTempVariable, Utf8Of(m_tmp));
#ifndef _WIN32
        // On Windows the profile is the system's; no variable moves it.
        m_restoreHome.emplace("HOME");
        SetEnv("HOME", Utf8Of(m_home));
#endif
        m_ca = SharedCa();
        const fs::path skin = root / "app" / "skin_anima";
        fs::create_directories(skin);
        fs::copy_file(m_ca / "ca.pem", skin / "test-roots.pem",
                      fs::copy_options::overwrite_existing);
        WriteFile(skin / "Config.ini",
                  "[Config]\n"
                  "install_software_defaultdir_name=\\Corvanta Reelwright\n"
                  "install_software_defaultexe_name=Corvanta Reelwright.exe\n" +
                      strConfigExtra +
                      "exe=CConfigOLInteract,Corvanta Reelwright\n"
                      "ndp462-web.exe=CCInnosetupOLInteract,.NET Framework 4.6.2\n"
                      "[Settings]\n"
                      "trust_file=test-roots.pem\n");
        CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
        pContext->LoadConfig(platform::ToWindowsPath(Utf8Of(root / "app")) + L"\\");
        EXPECT_FALSE(pContext->GetTrustFile().empty());
        // Not the machine's Program Files: on Windows that is the real one.
        pContext->SetInstallDir(platform::ToWindowsPath(Utf8Of(root / "Program Files")) +
                                L"\\Corvanta Reelwright");
    }
    ~CInstallerWorld() { CSingleton<CInstallPublic>::DestroyInstance(); }

    // Copies a program into the Downloads folder (without its execute bit,
    // as a download is) and signs it as who ("signer", "server", "rogue", or
    // "" for no signature). Returns its Windows path.
    std::wstring PlaceInstaller(const std::string& strProgram, const std::string& strName,
                                const std::string& who) {
        namespace fs = std::filesystem;
        const fs::path target = m_home / "Downloads" / strName;
#ifdef _WIN32
        // The build signed a copy for each certificate.
        const fs::path source =
            who.empty() ? HostFsPath(strProgram)
                        : HostFsPath(RW_SIGNED_DIR) / who / HostFsPath(strProgram).filename();
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
#else
        fs::copy_file(strProgram, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        if (!who.empty()) {
            std::string reason;
            EXPECT_TRUE(platform::SignFile(target.string(), (m_ca / (who + ".key")).string(),
                                           (m_ca / (who + ".pem")).string(), "", &reason))
                << reason;
        }
#endif
        return platform::ToWindowsPath(Utf8Of(target));
    }

    static std::filesystem::path Host(const std::wstring& strWindowsPath) {
        return HostFsPath(platform::ToHostPath(strWindowsPath).value_or(""));
    }
    std::wstring ProgressFile() const {
        return CSingleton<CInstallPublic>::GetInstance()->GetTempDir() + L"progress.txt";
    }
    const std::filesystem::path& Root() const { return m_machine.Root(); }
    const std::filesystem::path& Downloads() const { return m_downloads = m_home / "Downloads"; }

private:
    CTempMachine m_machine;
    CMachineState m_state;  // after the machine: on Linux its registry is there
    std::optional<CEnvRestore> m_restoreHome, m_restoreTemp;
    std::filesystem::path m_home, m_tmp, m_ca;
    mutable std::filesystem::path m_downloads;
};

}  // namespace rwtest
