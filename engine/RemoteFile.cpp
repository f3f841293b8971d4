#include "engine/RemoteFile.h"

#include <curl/curl.h>

#include <limits>
#include <memory>
#include <mutex>

#include "context/InstallPublic.h"
#include "engine/FileName.h"
#include "engine/TransferSettings.h"
#include "platform/Log.h"
#include "platform/Singleton.h"

namespace {

struct CurlCleanup {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlPtr = std::unique_ptr<CURL, CurlCleanup>;

// The context's time table has no lock of its own, and several range jobs
// ask for the same file's time at once.
std::mutex g_mtxRemoteTime;

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

struct _tagTextSink {
    std::string strBody;
    bool bTooLarge = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<_tagTextSink*>(user);
    size_t n = size * count;
    if (sink->strBody.size() + n > FETCH_TEXT_LIMIT) {
        sink->bTooLarge = true;
        return 0;
    }
    sink->strBody.append(data, n);
    return n;
}

bool IsSuccess(CURL* h) {
    long nCode = 0;
    return curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &nCode) == CURLE_OK && nCode >= 200 &&
           nCode < 300;
}

}  // namespace

uint32_t QueryRemoteFile(const std::string& url) {
    CurlPtr h(curl_easy_init());
    if (!h) return 0;
    const _tagTransferLimits& limits = GetTransferLimits();
    if (curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str()) != CURLE_OK ||
        !ApplyTransferSecurity(h.get()))
        return 0;
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, limits.nQueryTimeoutMs);
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.nQueryTimeoutMs);
    curl_easy_setopt(h.get(), CURLOPT_DNS_CACHE_TIMEOUT, 3L);
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, DOWNLOAD_USER_AGENT);
    if (curl_easy_setopt(h.get(), CURLOPT_FILETIME, 1L) != CURLE_OK ||
        curl_easy_setopt(h.get(), CURLOPT_HEADER, 1L) != CURLE_OK ||
        curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L) != CURLE_OK ||
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, DiscardBody) != CURLE_OK)
        return 0;
    CURLcode nResult = curl_easy_perform(h.get());
    long nStatus = 0;
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &nStatus);
    // A redirect or an error page has a length and maybe a time of its own;
    // neither belongs to the file.
    if (nResult != CURLE_OK || !IsSuccess(h.get())) {
        platform::LogF("download", "header request failed: %s: libcurl %d (%s), HTTP %ld",
                       url.c_str(), static_cast<int>(nResult), curl_easy_strerror(nResult),
                       nStatus);
        return 0;
    }

    curl_off_t nTime = -1;
    std::string strName = FileNameOfUrl(std::string_view(url));
    if (curl_easy_getinfo(h.get(), CURLINFO_FILETIME_T, &nTime) == CURLE_OK && nTime >= 0 &&
        !strName.empty()) {
        std::lock_guard<std::mutex> lock(g_mtxRemoteTime);
        CSingleton<CInstallPublic>::GetInstance()->SetRemoteFileTime(strName,
                                                                     static_cast<int64_t>(nTime));
    }

    curl_off_t nLength = -1;
    if (curl_easy_getinfo(h.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) != CURLE_OK)
        return 0;
    // A length beyond 32 bits cannot be downloaded by the range jobs; cutting
    // it would store a truncated installer as if it were complete.
    if (nLength < 1 || nLength > static_cast<curl_off_t>(std::numeric_limits<uint32_t>::max())) {
        platform::LogF("download", "header request: %s: no usable length (%lld)", url.c_str(),
                       static_cast<long long>(nLength));
        return 0;
    }
    return static_cast<uint32_t>(nLength);
}

std::string FetchText(const std::string& url) {
    CurlPtr h(curl_easy_init());
    if (!h) return {};
    const _tagTransferLimits& limits = GetTransferLimits();
    _tagTextSink sink;
    if (curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str()) != CURLE_OK ||
        !ApplyTransferSecurity(h.get()))
        return {};
    curl_easy_setopt(h.get(), CURLOPT_HEADER, 0L);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, limits.nQueryTimeoutMs);
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.nQueryTimeoutMs);
    curl_easy_setopt(h.get(), CURLOPT_DNS_CACHE_TIMEOUT, 3L);
    curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.get(), CURLOPT_FORBID_REUSE, 1L);
    // A cut or error body would be read as a manifest: a URL cut in half
    // would then be sized and shown as if it were real.
    if (curl_easy_perform(h.get()) != CURLE_OK || sink.bTooLarge || !IsSuccess(h.get())) return {};
    return std::move(sink.strBody);
}
