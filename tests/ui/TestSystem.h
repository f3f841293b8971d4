// What the ui tests need of the system, the same on both targets: environment
// variables, fresh folders of their own, and the test machine.
//
// Linux: every test makes a machine folder of its own (RW_MACHINE_DIR), so
// its drives and registry start empty. Windows: the machine is the build's
// Wine prefix, whose drive D: the test set-up (tests/ui/CMakeLists.txt) maps
// to a folder of the build and marks; tests that change the machine run only
// where that mark is, and put back what they touched. UI thread; not for
// threads that run while the environment changes.
#pragma once

#include <string>

namespace rwtest {

void SetEnv(const char* pName, const std::string& strValue);
void UnsetEnv(const char* pName);

// A new, empty folder of the test's own under the system's temporary folder
// (host path, no trailing separator); empty when none could be made.
std::string MakeUniqueFolder(const std::string& strTag);

// Linux: the windows draw off screen (SDL's offscreen driver) unless a test
// run chose a display. Windows: the windows are the system's, and the system's
// pointer is parked where no test window lies.
void UseOffscreenDisplay();

#ifdef _WIN32
// True on the build's test prefix: drive D: carries the test set-up's mark.
bool IsTestMachine();
// Empties drive D: (the mark stays), removes the product folder in
// C:\Program Files and the product's uninstall entry: the state a fresh
// machine folder has on Linux.
void ResetTestMachine();

// While it lives, web addresses that the shell opens go to the browser
// stand-in (rw_ui_browser_standin.exe beside the test program), which adds
// each to strPagesFile, one a line; the shell's own browser is put back
// afterwards.
class CBrowserStandIn {
public:
    explicit CBrowserStandIn(const std::string& strPagesFile);
    ~CBrowserStandIn();
    CBrowserStandIn(const CBrowserStandIn&) = delete;
    CBrowserStandIn& operator=(const CBrowserStandIn&) = delete;

private:
    std::wstring m_strOldHttp;
    std::wstring m_strOldHttps;
};
#endif

}  // namespace rwtest
