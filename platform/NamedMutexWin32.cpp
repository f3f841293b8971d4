#include "platform/NamedMutex.h"

#include "platform/NamedObjectsWin32.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {

bool CNamedMutex::Create(const std::wstring& strName, bool* pbExisted) {
    Close();
    if (!IsUsableObjectName(strName)) return false;
    HANDLE h = CreateMutexW(nullptr, FALSE, strName.c_str());
    if (h == nullptr) return false;
    if (pbExisted != nullptr) *pbExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    m_hMutex.Reset(h);
    return true;
}

bool CNamedMutex::Open(const std::wstring& strName) {
    Close();
    if (!IsUsableObjectName(strName)) return false;
    HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, strName.c_str());
    if (h == nullptr) return false;
    m_hMutex.Reset(h);
    return true;
}

void CNamedMutex::Close() { m_hMutex.Reset(); }
bool CNamedMutex::IsOpen() const { return static_cast<bool>(m_hMutex); }

uint32_t CNamedMutex::Take(uint32_t nTimeoutMs) { return WaitOnHandle(m_hMutex.Get(), nTimeoutMs); }

// The system refuses a release by a thread that does not own the mutex.
bool CNamedMutex::Unlock() { return m_hMutex && ReleaseMutex(m_hMutex.Get()) != FALSE; }

}  // namespace platform
