// A throwaway machine folder for one test program: points RW_MACHINE_DIR at
// a fresh temporary folder (before any thread starts) and removes it again.
// On Windows there is no machine folder: only the temporary folder is made.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>

#include <atomic>
#else
#include <unistd.h>
#endif

namespace rwtest {

class CTempMachine {
public:
    // bMachine false: only a temporary folder, the machine stays as it is.
    explicit CTempMachine(bool bMachine = true) {
#ifdef _WIN32
        (void)bMachine;
        static std::atomic<int> s_nNext{0};
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        for (int i = 0; i < 1000 && m_root.empty(); ++i) {
            const std::filesystem::path p =
                base / ("rwtest-" + std::to_string(_getpid()) + "-" + std::to_string(s_nNext++));
            if (std::filesystem::create_directory(p, ec)) m_root = p;
        }
#else
        // Not $TMPDIR: tests point it into folders of their own.
        std::string tmpl = "/tmp/rwtest-XXXXXX";
        char* p = mkdtemp(tmpl.data());
        m_root = p != nullptr ? p : "";
        if (bMachine) setenv("RW_MACHINE_DIR", (m_root / "machine").c_str(), 1);
#endif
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
