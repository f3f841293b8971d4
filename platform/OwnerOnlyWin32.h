#pragma once
// Helpers of the Win32 back ends for files and folders that only this user
// may open: a security descriptor whose access list grants the user alone
// full access (the Windows form of mode 0600 or 0700), protected from the
// list of the folder around it, and random names for new files.

#include <windows.h>

#include <string>

namespace platform {

class COwnerOnly {
public:
    // Builds the descriptor for the process's user; Get() is null when the
    // system refuses (GetLastError tells why).
    COwnerOnly();
    ~COwnerOnly();
    COwnerOnly(const COwnerOnly&) = delete;
    COwnerOnly& operator=(const COwnerOnly&) = delete;

    PSECURITY_DESCRIPTOR Get() const { return m_pDescriptor; }
    // Attributes for CreateFileW and CreateDirectoryW (not inheritable).
    SECURITY_ATTRIBUTES Attributes() const;

private:
    PSECURITY_DESCRIPTOR m_pDescriptor = nullptr;  // LocalAlloc'd by the system
};

// Six random letters and digits from the system's random source.
std::wstring RandomName();

}  // namespace platform
