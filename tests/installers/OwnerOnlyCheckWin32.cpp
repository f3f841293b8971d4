/*
 * Reads the folder's access list and calls it private only when every entry is an allow entry for
 * either the process user or the local system account, and at least one is for the user. A failure
 * to read the attributes, the list, the user or an entry counts as not private, with strWhy saying
 * which.
 */
#include "tests/installers/OwnerOnlyCheck.h"

#include <aclapi.h>
#include <windows.h>

#include <memory>

namespace rwtest {

bool IsFolderOnlyForThisUser(const std::filesystem::path& folder, std::string& strWhy) {
    const DWORD nAttributes = GetFileAttributesW(folder.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES) return strWhy = "missing", false;
    if (!(nAttributes & FILE_ATTRIBUTE_DIRECTORY)) return strWhy = "not a folder", false;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &pDacl, nullptr, &pDescriptor) != ERROR_SUCCESS)
        return strWhy = "no access list", false;
    // pDacl points into the descriptor's memory, so the descriptor is freed with LocalFree only
    // when the function returns.
    std::unique_ptr<void, decltype(&LocalFree)> descriptor(pDescriptor, &LocalFree);
    // A null list grants everyone access; an empty list gets past here, skips the loop and fails
    // for lack of a user entry.
    if (!pDacl) return strWhy = "no access list: everyone may open it", false;

    HANDLE hToken = nullptr;
    BYTE aUser[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD nSize = 0;
    BYTE aSystem[SECURITY_MAX_SID_SIZE] = {};
    DWORD nSystemSize = sizeof aSystem;
    const bool bSids = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken) &&
                       GetTokenInformation(hToken, TokenUser, aUser, sizeof aUser, &nSize) &&
                       CreateWellKnownSid(WinLocalSystemSid, nullptr, aSystem, &nSystemSize);
    if (hToken) CloseHandle(hToken);
    if (!bSids) return strWhy = "no user", false;
    const PSID pUser = reinterpret_cast<TOKEN_USER*>(aUser)->User.Sid;

    bool bUser = false;
    for (DWORD i = 0; i < pDacl->AceCount; ++i) {
        void* pAce = nullptr;
        if (!GetAce(pDacl, i, &pAce)) return strWhy = "unreadable entry", false;
        const auto* pAllowed = static_cast<const ACCESS_ALLOWED_ACE*>(pAce);
        // Deny entries are refused as well, so the check never has to weigh an allow against a
        // deny.
        if (pAllowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            return strWhy = "an entry of another type", false;
        const PSID pSid = const_cast<DWORD*>(&pAllowed->SidStart);
        if (EqualSid(pSid, pUser))
            bUser = true;
        else if (!EqualSid(pSid, aSystem))
            return strWhy = "an entry for someone else", false;
    }
    if (!bUser) return strWhy = "no entry for this user", false;
    return true;
}

}  // namespace rwtest
