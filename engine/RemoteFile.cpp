#include "engine/RemoteFile.h"

#include <limits>
#include <mutex>

#include "context/InstallPublic.h"
#include "engine/FileName.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"
#include "platform/Singleton.h"

namespace {

// The context's time table has no lock of its own, and several range jobs
// ask for the same file's time at once.
std::mutex g_mtxRemoteTime;

class CTextSink : public platform::IHttpSink {
public:
    bool OnBody(const platform::_tagHttpAnswer&, const char* pData, size_t nCount) override {
        if (m_strBody.size() + nCount > FETCH_TEXT_LIMIT) {
            m_bTooLarge = true;
            return false;
        }
        m_strBody.append(pData, nCount);
        return true;
    }
    std::string m_strBody;
    bool m_bTooLarge = false;
};

bool IsSuccess(const platform::_tagHttpAnswer& answer) {
    return answer.nStatus >= 200 && answer.nStatus < 300;
}

}  // namespace

std::string AnswerValidator(const platform::_tagHttpAnswer& answer) {
    // A weak tag may stand for another byte sequence: it cannot guard ranges.
    if (!answer.strETag.empty() && answer.strETag.rfind("W/", 0) != 0) return answer.strETag;
    return answer.strLastModified;
}

bool IsSameVersion(const platform::_tagHttpAnswer& answer, const std::string& strValidator) {
    if (strValidator.empty()) return true;
    const bool bTag = strValidator.front() == '"' || strValidator.rfind("W/", 0) == 0;
    const std::string& strAnswer = bTag ? answer.strETag : answer.strLastModified;
    return strAnswer.empty() || strAnswer == strValidator;
}

_tagRemoteInfo QueryRemoteInfo(const std::string& url) {
    _tagRemoteInfo info;
    const _tagTransferLimits& limits = GetTransferLimits();
    platform::_tagHttpRequest request = MakeTransferRequest(url);
    request.bHeadOnly = true;
    request.nTimeoutMs = limits.nQueryTimeoutMs;
    request.nConnectTimeoutMs = limits.nQueryTimeoutMs;
    platform::_tagHttpAnswer answer;
    const int nResult = platform::GetHttpTransfer().Perform(request, nullptr, answer);
    info.nCurlCode = nResult;
    info.nStatus = answer.nStatus;
    // A redirect or an error page has a length and maybe a time of its own;
    // neither belongs to the file.
    if (nResult != platform::TRANSFER_OK || !IsSuccess(answer)) {
        platform::LogF("download", "header request failed: %s: code %d (%s), HTTP %ld", url.c_str(),
                       nResult, platform::DescribeTransferCode(nResult), info.nStatus);
        return info;
    }
    if (answer.nFileTime >= 0) info.nTime = answer.nFileTime;
    info.strValidator = AnswerValidator(answer);
    if (answer.nContentLength < 1) {
        platform::LogF("download", "header request: %s: no usable length (%lld)", url.c_str(),
                       static_cast<long long>(answer.nContentLength));
        return info;
    }
    info.nSize = static_cast<uint64_t>(answer.nContentLength);
    return info;
}

uint32_t QueryRemoteFile(const std::string& url) {
    _tagRemoteInfo info = QueryRemoteInfo(url);
    std::string strName = FileNameOfUrl(std::string_view(url));
    if (info.nTime >= 0 && !strName.empty()) {
        std::lock_guard<std::mutex> lock(g_mtxRemoteTime);
        CSingleton<CInstallPublic>::GetInstance()->SetRemoteFileTime(strName, info.nTime);
    }
    // A length beyond 32 bits cannot be downloaded by the range jobs; cutting
    // it would store a truncated installer as if it were complete.
    if (info.nSize > std::numeric_limits<uint32_t>::max()) {
        platform::LogF("download", "header request: %s: %llu bytes is more than a download can be",
                       url.c_str(), static_cast<unsigned long long>(info.nSize));
        return 0;
    }
    return static_cast<uint32_t>(info.nSize);
}

std::string FetchText(const std::string& url) {
    const _tagTransferLimits& limits = GetTransferLimits();
    platform::_tagHttpRequest request = MakeTransferRequest(url);
    request.nTimeoutMs = limits.nQueryTimeoutMs;
    request.nConnectTimeoutMs = limits.nQueryTimeoutMs;
    request.nMaxRedirects = 3;
    CTextSink sink;
    platform::_tagHttpAnswer answer;
    // A cut or error body would be read as a manifest: a URL cut in half
    // would then be sized and shown as if it were real.
    if (platform::GetHttpTransfer().Perform(request, &sink, answer) != platform::TRANSFER_OK ||
        sink.m_bTooLarge || !IsSuccess(answer))
        return {};
    return std::move(sink.m_strBody);
}
