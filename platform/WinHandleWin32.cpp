#include <windows.h>

#include "platform/WinHandle.h"

namespace platform {

void CWinHandle::Reset(void* h) {
    if (m_h != nullptr) CloseHandle(m_h);
    m_h = h;
}

}  // namespace platform
