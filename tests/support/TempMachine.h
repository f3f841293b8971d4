// A throwaway machine folder for one test program: points RW_MACHINE_DIR at
// a fresh temporary folder (before any thread starts) and removes it again.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace rwtest {

class CTempMachine {
public:
    // bMachine false: only a temporary folder, the machine stays as it is.
    explicit CTempMachine(bool bMachine = true) {
        // Not $TMPDIR: tests point it into folders of their own.
        std::string tmpl = "/tmp/rwtest-XXXXXX";
        char* p = mkdtemp(tmpl.data());
        m_root = p != nullptr ? p : "";
        if (bMachine) setenv("RW_MACHINE_DIR", (m_root / "machine").c_str(), 1);
    }
    ~CTempMachine() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // A host folder of the test's own, outside the machine folder.
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

}  // namespace rwtest
