// The part of the special folders both targets share: the test seam in
// front of the system's profile folder.
#include "platform/KnownFolders.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_mtxProfile;
std::wstring g_strProfileForTests;  // guarded by g_mtxProfile

}  // namespace

void SetProfileFolderForTests(const std::wstring& strFolder) {
    std::lock_guard<std::mutex> lock(g_mtxProfile);
    g_strProfileForTests = strFolder;
}

std::wstring GetProfileFolder() {
    {
        std::lock_guard<std::mutex> lock(g_mtxProfile);
        if (!g_strProfileForTests.empty()) return g_strProfileForTests;
    }
    return SystemProfileFolder();
}

}  // namespace platform
