/*
 * Builds the download layout's two custom controls when the builder asks; any other class name
 * gives null.
 */
#include "ui/Download.h"

#include <cwchar>
#include <cwctype>

#include "ui/AnimLayout.h"
#include "ui/DownloadUI.h"

namespace {

// Compares character by character, ignoring case; true only when both strings also end at the same
// point.
bool EqualsNoCase(LPCTSTR a, LPCTSTR b) {
    for (; *a && *b; ++a, ++b) {
        if (std::towlower(*a) != std::towlower(*b)) return false;
    }
    return *a == *b;
}

}  // namespace

DuiLib::CControlUI* CDownload::CreateControl(LPCTSTR pstrClass) {
    if (!pstrClass) return nullptr;
    if (std::wcscmp(pstrClass, L"DownloadCtrl") == 0) return new CDownloadUI();
    if (EqualsNoCase(pstrClass, L"AnimLayout")) return new DuiLib::AnimLayout();
    return nullptr;
}
