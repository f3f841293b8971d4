#include "platform/NamedObjectsWin32.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {

bool IsUsableObjectName(const std::wstring& strName) {
    return !strName.empty() && strName.size() <= MAX_PATH &&
           strName.find(L'\0') == std::wstring::npos;
}

uint32_t WaitOnHandle(void* hObject, uint32_t nTimeoutMs) {
    if (hObject == nullptr) return WAIT_FAILED;
    // The system's values are the platform's (Wait.h).
    return WaitForSingleObject(hObject, nTimeoutMs);
}

}  // namespace platform
