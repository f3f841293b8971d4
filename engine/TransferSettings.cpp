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

// The skin's trust file in the form the transfer library opens, or empty
// when none is configured or the file is missing (then the system's store
// alone is trusted).
std::string TrustFileForLibrary() {
    std::wstring strTrust = CSingleton<CInstallPublic>::GetInstance()->GetTrustFile();
    if (strTrust.empty() || !CFileUtil::IsExistingFile(strTrust)) return {};
    return platform::PathForLibrary(strTrust);
}

}  // namespace

const _tagTransferLimits& GetTransferLimits() { return Limits(); }

void SetTransferLimits(const _tagTransferLimits& limits) { Limits() = limits; }

platform::_tagHttpRequest MakeTransferRequest(const std::string& url) {
    platform::_tagHttpRequest request;
    request.strUrl = url;
    request.strUserAgent = DOWNLOAD_USER_AGENT;
    request.strTrustFile = TrustFileForLibrary();
    request.strSystemCaPath = GetTransferLimits().strSystemCaPath;
    return request;
}
