#include "engine/TransferSettings.h"

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/FileOps.h"
#include "platform/Singleton.h"

namespace {

_tagTransferLimits& Limits() {
    static _tagTransferLimits limits;
    return limits;
}

// The skin's trust file in the form libcurl opens, or empty when none is
// configured or the file is missing (then the system's store alone is
// trusted).
std::string TrustFileForLibrary() {
    std::wstring strTrust = CSingleton<CInstallPublic>::GetInstance()->GetTrustFile();
    if (strTrust.empty() || !CFileUtil::IsExistingFile(strTrust)) return {};
    return platform::PathForLibrary(strTrust);
}

}  // namespace

const _tagTransferLimits& GetTransferLimits() { return Limits(); }

void SetTransferLimits(const _tagTransferLimits& limits) { Limits() = limits; }

bool ApplyTransferSecurity(CURL* hCurl) {
    bool bOk = curl_easy_setopt(hCurl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(hCurl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(hCurl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(hCurl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(hCurl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    if (!bOk) return false;

    // With OpenSSL, CAINFO (one file) and CAPATH (a hashed folder) are both
    // trusted. The skin's file takes the CAINFO slot, so the system's roots
    // must then come in through the folder.
    std::string strSystemPath = GetTransferLimits().strSystemCaPath;
    if (strSystemPath.empty()) {
        char* pDefault = nullptr;
        if (curl_easy_getinfo(hCurl, CURLINFO_CAPATH, &pDefault) == CURLE_OK && pDefault)
            strSystemPath = pDefault;
    }
    if (strSystemPath.empty()) strSystemPath = "/etc/ssl/certs";

    std::string strTrust = TrustFileForLibrary();
    if (!strTrust.empty() && curl_easy_setopt(hCurl, CURLOPT_CAINFO, strTrust.c_str()) != CURLE_OK)
        return false;
    if ((!strTrust.empty() || !GetTransferLimits().strSystemCaPath.empty()) &&
        curl_easy_setopt(hCurl, CURLOPT_CAPATH, strSystemPath.c_str()) != CURLE_OK)
        return false;
    return true;
}
