/*
 * Builds a security descriptor that grants full access only to the user in the process token, and
 * makes short random names for new files.
 */
#include "platform/OwnerOnlyWin32.h"

#include <sddl.h>

#include <random>
#include <vector>

namespace platform {

COwnerOnly::COwnerOnly() {
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return;
    DWORD nSize = 0;
    // The first call, with no buffer, only reports the size needed. The buffer has at least one
    // byte, so the second call always gets a real pointer.
    GetTokenInformation(hToken, TokenUser, nullptr, 0, &nSize);
    std::vector<uint8_t> buffer(nSize ? nSize : 1);
    wchar_t* szSid = nullptr;
    if (GetTokenInformation(hToken, TokenUser, buffer.data(), nSize, &nSize) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &szSid)) {
        // P: protected, the folder's list is not inherited; FA: full access.
        const std::wstring strSddl = L"D:P(A;;FA;;;" + std::wstring(szSid) + L")";
        // On any failure m_pDescriptor stays null, and Attributes then passes a null descriptor,
        // which gives the object the default security.
        ConvertStringSecurityDescriptorToSecurityDescriptorW(strSddl.c_str(), SDDL_REVISION_1,
                                                             &m_pDescriptor, nullptr);
        LocalFree(szSid);
    }
    CloseHandle(hToken);
}

COwnerOnly::~COwnerOnly() {
    if (m_pDescriptor) LocalFree(m_pDescriptor);
}

SECURITY_ATTRIBUTES COwnerOnly::Attributes() const {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = m_pDescriptor;
    sa.bInheritHandle = FALSE;
    return sa;
}

std::wstring RandomName() {
    static constexpr wchar_t kLetters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::wstring strName;
    // Subtracting one leaves out the array's terminating zero, so each of the six draws picks one
    // of the 62 letters and digits.
    for (int i = 0; i < 6; ++i) strName += kLetters[random() % (std::size(kLetters) - 1)];
    return strName;
}

}  // namespace platform
