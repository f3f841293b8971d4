#include "platform/NamedEvent.h"

#include "platform/NamedObjectsWin32.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {

bool CNamedEvent::Create(const std::wstring& strName, bool* pbExisted) {
    Close();
    if (!IsUsableObjectName(strName)) return false;
    // Auto-reset, not signalled; a name held by another kind of object fails.
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, strName.c_str());
    if (h == nullptr) return false;
    if (pbExisted != nullptr) *pbExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    m_hEvent.Reset(h);
    return true;
}

bool CNamedEvent::Open(const std::wstring& strName) {
    Close();
    if (!IsUsableObjectName(strName)) return false;
    HANDLE h = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, strName.c_str());
    if (h == nullptr) return false;
    m_hEvent.Reset(h);
    return true;
}

void CNamedEvent::Close() { m_hEvent.Reset(); }
bool CNamedEvent::IsOpen() const { return static_cast<bool>(m_hEvent); }

bool CNamedEvent::Set() { return m_hEvent && SetEvent(m_hEvent.Get()) != FALSE; }
bool CNamedEvent::Reset() { return m_hEvent && ResetEvent(m_hEvent.Get()) != FALSE; }

uint32_t CNamedEvent::Take(uint32_t nTimeoutMs) { return WaitOnHandle(m_hEvent.Get(), nTimeoutMs); }

}  // namespace platform
