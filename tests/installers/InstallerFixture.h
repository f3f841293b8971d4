// Shared ground of the runner tests: a machine folder, home, Downloads and
// temporary folder of the test program's own, a throwaway code-signing CA
// trusted through the skin's trust file, a loaded configuration, and signed
// copies of the peer programs in the Downloads folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "context/InstallPublic.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/TrustCheck.h"
#include "platform/Utf8.h"
#include "tests/support/TempMachine.h"

namespace rwtest {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// One throwaway CA per test program (making one takes a while).
inline const std::filesystem::path& SharedCa() {
    static CTempMachine s_holder(false);
    static const std::filesystem::path s_ca = [] {
        const std::filesystem::path ca = s_holder.Root() / "ca";
        const std::string cmd =
            std::string("sh '") + RW_BIN_DIR + "/make-test-ca.sh' '" + ca.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return ca;
    }();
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
        setenv("HOME", m_home.c_str(), 1);
        setenv("TMPDIR", m_tmp.c_str(), 1);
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
        pContext->LoadConfig(platform::ToWindowsPath((root / "app").string()) + L"\\");
        EXPECT_FALSE(pContext->GetTrustFile().empty());
        pContext->SetInstallDir(L"C:\\Program Files\\Corvanta Reelwright");
    }
    ~CInstallerWorld() { CSingleton<CInstallPublic>::DestroyInstance(); }

    // Copies a program into the Downloads folder (without its execute bit,
    // as a download is) and signs it as who ("signer", "server", "rogue", or
    // "" for no signature). Returns its Windows path.
    std::wstring PlaceInstaller(const std::string& strProgram, const std::string& strName,
                                const std::string& who) {
        namespace fs = std::filesystem;
        const fs::path target = m_home / "Downloads" / strName;
        fs::copy_file(strProgram, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        if (!who.empty()) {
            std::string reason;
            EXPECT_TRUE(platform::SignFile(target.string(), (m_ca / (who + ".key")).string(),
                                           (m_ca / (who + ".pem")).string(), "", &reason))
                << reason;
        }
        return platform::ToWindowsPath(target.string());
    }

    static std::filesystem::path Host(const std::wstring& strWindowsPath) {
        return platform::ToHostPath(strWindowsPath).value_or("");
    }
    std::wstring ProgressFile() const {
        return CSingleton<CInstallPublic>::GetInstance()->GetTempDir() + L"progress.txt";
    }
    const std::filesystem::path& Root() const { return m_machine.Root(); }
    const std::filesystem::path& Downloads() const { return m_downloads = m_home / "Downloads"; }

private:
    CTempMachine m_machine;
    std::filesystem::path m_home, m_tmp, m_ca;
    mutable std::filesystem::path m_downloads;
};

}  // namespace rwtest
