/*
 * Implements the fixture with Win32 calls. SetUp creates a randomly named folder under the temp
 * path, trying up to 100 names, and TearDown restores TMP and removes the folder; RW_MACHINE_DIR
 * is not touched here. AccessOf reads a file's access list and answers in the POSIX mode wording,
 * so the same test expectations hold on both targets. PointTempFolderAt saves TMP only on its
 * first call, and RestoreTempFolder sets it back or deletes it.
 */
#include "tests/platform/MachineFixture.h"

#include <aclapi.h>
#include <windows.h>

#include <filesystem>
#include <random>

#include "platform/Utf8.h"

namespace {

// Host paths are kept as UTF-8 strings, while the Win32 calls take UTF-16.
std::wstring Wide(const std::string& str) { return platform::FromUtf8(str); }

}  // namespace

void CMachineFixture::SetUp() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int nTry = 0; nTry < 100 && m_strRoot.empty(); ++nTry) {
        const std::filesystem::path dir = base / (L"rw-platform-" + std::to_wstring(random()));
        // create_directory returns false if the folder already exists, so a taken name just moves
        // on to the next try.
        if (std::filesystem::create_directory(dir)) m_strRoot = platform::ToUtf8(dir.wstring());
    }
    ASSERT_FALSE(m_strRoot.empty());
    m_strMachine = m_strRoot + "\\machine";
}

void CMachineFixture::TearDown() {
    RestoreTempFolder();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(Wide(m_strRoot)), ec);
}

std::string CMachineFixture::AccessOf(const std::string& strPath) {
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetNamedSecurityInfoW(Wide(strPath).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &pDacl, nullptr, &pDescriptor) != ERROR_SUCCESS)
        return "missing";
    // bFolder only chooses between "0700" and "0600" at the end.
    const DWORD nAttributes = GetFileAttributesW(Wide(strPath).c_str());
    const bool bFolder =
        nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY);

    std::string strOut;
    HANDLE hToken = nullptr;
    // TOKEN_USER points at a SID stored in the same buffer, so the buffer is sized for both.
    BYTE aUser[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD nSize = 0;
    BYTE aSystem[SECURITY_MAX_SID_SIZE] = {};
    DWORD nSystemSize = sizeof aSystem;
    // If the user's SID or the LocalSystem SID cannot be obtained, the result is "no user" and the
    // list is not read.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken) ||
        !GetTokenInformation(hToken, TokenUser, aUser, sizeof aUser, &nSize) ||
        !CreateWellKnownSid(WinLocalSystemSid, nullptr, aSystem, &nSystemSize)) {
        strOut = "no user";
    } else if (!pDacl) {
        strOut = "no access list: everyone";
    } else {
        // Only entries that allow this user, or the system (which may open
        // everything anyway). Wine reports the list without the protected
        // mark, so the mark is not asked for.
        const PSID pUser = reinterpret_cast<TOKEN_USER*>(aUser)->User.Sid;
        bool bUser = false;
        // Stops at the first entry that rules out "only this user" and leaves its reason in
        // strOut.
        for (DWORD i = 0; i < pDacl->AceCount && strOut.empty(); ++i) {
            void* pAce = nullptr;
            GetAce(pDacl, i, &pAce);
            auto* pAllowed = static_cast<ACCESS_ALLOWED_ACE*>(pAce);
            const PSID pSid = reinterpret_cast<PSID>(&pAllowed->SidStart);
            // Entries other than plain allow entries are reported by their type number.
            if (pAllowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
                strOut = "an entry of type " + std::to_string(pAllowed->Header.AceType);
            else if (EqualSid(pSid, pUser))
                bUser = true;
            else if (!EqualSid(pSid, aSystem))
                strOut = "an entry for someone else";
        }
        // With no disqualifying entry, a folder with one allow entry for the user and one for
        // SYSTEM gives "0700".
        if (strOut.empty()) strOut = !bUser ? "no entry for the user" : bFolder ? "0700" : "0600";
    }
    if (hToken) CloseHandle(hToken);
    // Frees the descriptor that GetNamedSecurityInfoW allocated. pDacl points inside it, so it is
    // not freed separately.
    LocalFree(pDescriptor);
    return strOut;
}

void CMachineFixture::PointTempFolderAt(const std::string& strFolder) {
    if (!m_bTempPointed) {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD n = GetEnvironmentVariableW(L"TMP", buffer, MAX_PATH + 1);
        // 0 means TMP is unset. A value longer than the buffer returns the size it needs, and that
        // case is counted as unset too.
        m_bHadTemp = n > 0 && n <= MAX_PATH;
        m_strOldTemp = m_bHadTemp ? platform::ToUtf8(buffer) : "";
        m_bTempPointed = true;
    }
    SetEnvironmentVariableW(L"TMP", Wide(strFolder).c_str());
}

void CMachineFixture::RestoreTempFolder() {
    if (!m_bTempPointed) return;
    // A null value deletes TMP, so a run that started without TMP ends without it.
    SetEnvironmentVariableW(L"TMP", m_bHadTemp ? Wide(m_strOldTemp).c_str() : nullptr);
    m_bTempPointed = false;
}

void CMachineFixture::WithoutStderr(const std::function<void()>& fnWork) {
    const HANDLE hStderr = GetStdHandle(STD_ERROR_HANDLE);
    // Anything written to the NUL device is discarded.
    const HANDLE hNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, hNull);
    fnWork();
    SetStdHandle(STD_ERROR_HANDLE, hStderr);
    if (hNull != INVALID_HANDLE_VALUE) CloseHandle(hNull);
}
