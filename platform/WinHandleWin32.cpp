#include "platform/WinHandle.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {

void CWinHandle::Reset(void* h) {
    if (m_h != nullptr) CloseHandle(m_h);
    m_h = h;
}

}  // namespace platform
