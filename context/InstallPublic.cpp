#include "context/InstallPublic.h"

#include <climits>
#include <cwctype>

#include "platform/Utf8.h"

CInstallPublic::CInstallPublic() = default;

CInstallPublic::~CInstallPublic() { ReleaseGuard(); }

bool CInstallPublic::IsAlreadyRunning(const std::wstring& strName) {
    // Size of the mapping: the word "ShareMemory" and its terminator. Nothing
    // is ever written into it; only the name matters.
    constexpr size_t GUARD_SIZE = 12;
    // Asking again gives the first answer; opening anew would drop the name
    // this object may hold.
    if (m_hSharedMapping.IsOpen()) return m_pSharedView == nullptr;
    if (m_hSharedMapping.Open(strName)) return true;

    bool bExisted = false;
    if (!m_hSharedMapping.Create(strName, GUARD_SIZE, &bExisted)) return false;
    // Another instance may have created the name between the two calls; then
    // it is the running one and this one must not start too.
    if (bExisted) return true;
    m_pSharedView = m_hSharedMapping.GetView();
    return false;
}

void CInstallPublic::ReleaseGuard() {
    if (m_pSharedView) {
        m_hSharedMapping.Close();
        m_pSharedView = nullptr;
    }
}

int64_t CInstallPublic::GetRemoteFileTime(const std::wstring& strName) const {
    return GetRemoteFileTime(platform::ToUtf8(strName));
}

int64_t CInstallPublic::GetRemoteFileTime(const std::string& strName) const {
    auto it = m_mapRemoteFileTime.find(strName);
    return it == m_mapRemoteFileTime.end() ? 0 : it->second;
}

void CInstallPublic::SetRemoteFileTime(const std::string& strName, int64_t nTime) {
    m_mapRemoteFileTime[strName] = nTime;
}

bool CInstallPublic::IsNetFrameFlagSet() const {
    // Read the way the C runtime's wide integer conversion does, saturating on
    // overflow so that a long run of digits never reads as 1.
    const std::wstring& s = m_strInstallNetFrame;
    size_t i = 0;
    while (i < s.size() && std::iswspace(s[i])) ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
        bNegative = s[i] == L'-';
        ++i;
    }
    long long nValue = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        nValue = nValue * 10 + (s[i] - L'0');
        if (nValue > INT_MAX) break;
    }
    if (bNegative) nValue = -nValue;
    return nValue == 1;
}

std::wstring CInstallPublic::GetRunnerSpec(const std::wstring& strKey) const {
    auto it = m_mapConfigExtra.find(strKey);
    if (it != m_mapConfigExtra.end()) return it->second;
    it = m_mapConfigExtra.find(L"exe");
    return it == m_mapConfigExtra.end() ? std::wstring() : it->second;
}

std::wstring CInstallPublic::GetPrivacyHost(const std::wstring& strLanguage) const {
    if (strLanguage == L"ja") return m_strPrivacyHostJa;
    if (strLanguage == L"de") return m_strPrivacyHostDe;
    return m_strPrivacyHostMain;
}

std::wstring CInstallPublic::GetPrivacyPageUrl(const std::wstring& strLanguage) const {
    std::wstring strHost = GetPrivacyHost(strLanguage);
    if (strHost.empty()) return std::wstring();
    const wchar_t* pPage = strLanguage == L"de" ? L"/datenschutzerklaerung.html" : L"/privacy.html";
    return L"https://" + strHost + pPage + L"?cv_lang=";
}
