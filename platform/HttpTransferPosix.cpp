// The exchanges of HttpTransfer.h on the posix build, over libcurl's easy
// interface: one easy handle per exchange, no connection kept afterwards.
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

#include <memory>

namespace platform {
namespace {

// These deleters let the unique_ptrs in Perform free the easy handle and the header list on every
// early return.
struct CurlCleanup {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistCleanup {
    void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};

// Index 0 takes the first header of that name, and request -1 takes the last answer, so after
// redirects only the final hop's headers count. The value is copied out before the handle moves
// on. Absence or any lookup error gives an empty string.
std::string HeaderValue(CURL* h, const char* szName) {
    curl_header* pHeader = nullptr;
    if (curl_easy_header(h, szName, 0, CURLH_HEADER, -1, &pHeader) != CURLHE_OK || !pHeader)
        return {};
    return pHeader->value;
}

// The answer is reset first, so fields libcurl cannot report keep the defaults: status 0, and -1
// for the length and time. The file time is only known because Perform turns on CURLOPT_FILETIME.
// A negative time means unknown, so it stays -1.
void ReadAnswer(CURL* h, _tagHttpAnswer& answer) {
    answer = {};
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.nStatus);
    curl_off_t nLength = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) == CURLE_OK)
        answer.nContentLength = nLength;
    curl_off_t nTime = -1;
    if (curl_easy_getinfo(h, CURLINFO_FILETIME_T, &nTime) == CURLE_OK && nTime >= 0)
        answer.nFileTime = nTime;
    answer.strETag = HeaderValue(h, "ETag");
    answer.strLastModified = HeaderValue(h, "Last-Modified");
    answer.strContentRange = HeaderValue(h, "Content-Range");
}

// What libcurl's callbacks work on during one exchange.
struct _tagExchange {
    CURL* h = nullptr;
    IHttpSink* pSink = nullptr;
    _tagHttpAnswer* pAnswer = nullptr;
    // Makes sure the headers are read into the answer once, at the first piece of the body rather
    // than at every piece.
    bool bAnswerRead = false;
};

// Returning n takes the whole piece, while returning 0 makes libcurl end with its write error,
// code 23, which equals TRANSFER_WRITE_ERROR. For example, nSize 1 and nCount 16384 give n =
// 16384. Without a sink the piece is counted as taken and dropped.
size_t OnBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto* x = static_cast<_tagExchange*>(pUser);
    const size_t n = nSize * nCount;
    if (!x->pSink) return n;
    // libcurl hands over only the body of the last answer, once its headers
    // are all in.
    if (!x->bAnswerRead) {
        ReadAnswer(x->h, *x->pAnswer);
        x->bAnswerRead = true;
    }
    return x->pSink->OnBody(*x->pAnswer, pData, n) ? n : 0;
}

// libcurl passes download total, download so far, then the upload pair, which is ignored here.
// Negative or zero counts become 0, meaning unknown. A nonzero return aborts the exchange with
// code 42, which is TRANSFER_ABORTED_BY_CALLBACK.
int OnProgress(void* pUser, curl_off_t nTotal, curl_off_t nNow, curl_off_t, curl_off_t) {
    auto* x = static_cast<_tagExchange*>(pUser);
    if (!x->pSink) return 0;
    curl_off_t nSpeed = 0;
    curl_easy_getinfo(x->h, CURLINFO_SPEED_DOWNLOAD_T, &nSpeed);
    return x->pSink->OnProgress(static_cast<uint64_t>(nNow > 0 ? nNow : 0),
                                static_cast<uint64_t>(nTotal > 0 ? nTotal : 0),
                                static_cast<double>(nSpeed))
               ? 0
               : 1;
}

// https only (also after a redirect), the peer and its name verified,
// trusted roots = the system's plus the request's trust file, no signals.
bool ApplySecurity(CURL* h, const _tagHttpRequest& request) {
    // The && chain stops at the first option that fails. VERIFYHOST 2 checks that the certificate
    // names the host. NOSIGNAL keeps time-outs off signals, so that Perform can run on many
    // threads at once.
    bool bOk = curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    if (!bOk) return false;
    // With OpenSSL, CAINFO (one file) and CAPATH (a hashed folder) are both
    // trusted. The trust file takes the CAINFO slot, so the system's roots
    // must then come in through the folder.
    std::string strSystemPath = request.strSystemCaPath;
    // When no folder is given, libcurl's own built-in CAPATH is used, and /etc/ssl/certs is used
    // if libcurl has none.
    if (strSystemPath.empty()) {
        char* pDefault = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CAPATH, &pDefault) == CURLE_OK && pDefault)
            strSystemPath = pDefault;
    }
    if (strSystemPath.empty()) strSystemPath = "/etc/ssl/certs";
    if (!request.strTrustFile.empty() &&
        curl_easy_setopt(h, CURLOPT_CAINFO, request.strTrustFile.c_str()) != CURLE_OK)
        return false;
    // CAPATH is set only when a trust file or an explicit folder was asked for; with neither,
    // libcurl's defaults stand. For example, a trust file alone gives CAINFO = that file and
    // CAPATH = the default folder.
    if ((!request.strTrustFile.empty() || !request.strSystemCaPath.empty()) &&
        curl_easy_setopt(h, CURLOPT_CAPATH, strSystemPath.c_str()) != CURLE_OK)
        return false;
    return true;
}

class CCurlTransfer : public IHttpTransfer {
public:
    const char* GetName() const override { return "libcurl"; }

    int Perform(const _tagHttpRequest& request, IHttpSink* pSink, _tagHttpAnswer& answer) override {
        answer = {};
        std::unique_ptr<CURL, CurlCleanup> h(curl_easy_init());
        if (!h) return TRANSFER_FAILED_INIT;
        CURL* c = h.get();
        if (curl_easy_setopt(c, CURLOPT_URL, request.strUrl.c_str()) != CURLE_OK)
            return TRANSFER_URL_MALFORMAT;
        if (!ApplySecurity(c, request)) return TRANSFER_FAILED_INIT;
        _tagExchange exchange;
        exchange.h = c;
        exchange.pSink = pSink;
        exchange.pAnswer = &answer;
        std::unique_ptr<curl_slist, SlistCleanup> headers;
        if (!request.strIfRange.empty()) {
            headers.reset(curl_slist_append(nullptr, ("If-Range: " + request.strIfRange).c_str()));
            if (!headers) return TRANSFER_OUT_OF_MEMORY;
        }
        curl_easy_setopt(c, CURLOPT_HEADER, 0L);
        curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
        if (request.bHeadOnly) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        // POST only when the body is non-empty. The pointer refers to the request's string, which
        // outlives curl_easy_perform below.
        if (!request.strPostBody.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.strPostBody.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.strPostBody.data());
        }
        if (!request.strRange.empty()) curl_easy_setopt(c, CURLOPT_RANGE, request.strRange.c_str());
        // With no If-Range the list is null, so no custom headers are sent.
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        // A count of 0 turns following off. Otherwise libcurl follows at most nMaxRedirects hops,
        // and a further hop ends with code 47.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.nMaxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.nMaxRedirects));
        if (request.nTimeoutMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.nTimeoutMs);
        if (request.nConnectTimeoutMs > 0)
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.nConnectTimeoutMs);
        if (request.nLowSpeedTimeS > 0) {
            // A rate under 1 byte/s that lasts nLowSpeedTimeS seconds ends the exchange with code
            // 28, a time-out.
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.nLowSpeedTimeS);
        }
        if (request.nBufferSize > 0)
            curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(request.nBufferSize));
        if (!request.strUserAgent.empty())
            curl_easy_setopt(c, CURLOPT_USERAGENT, request.strUserAgent.c_str());
        curl_easy_setopt(c, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
        // Each exchange gets a fresh connection that is closed afterwards, so nothing is shared
        // between threads.
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
        // Turns on the progress callback below; without this, OnProgress is never called.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
        // libcurl's codes equal the TRANSFER_ values, so the result is returned unmapped.
        const CURLcode nResult = curl_easy_perform(c);
        // Also what came of an answer that had no body, or of a failure.
        ReadAnswer(c, answer);
        return static_cast<int>(nResult);
    }
};

}  // namespace

// Must run before any thread calls Perform, because curl_global_init is not thread-safe.
void InitHttpTransfer() { curl_global_init(CURL_GLOBAL_DEFAULT); }

void CleanupHttpTransfer() { curl_global_cleanup(); }

IHttpTransfer& GetHttpTransfer() {
    static CCurlTransfer s_curl;
    return s_curl;
}

std::vector<std::string> HttpTransferNames() { return {"libcurl"}; }

// This build has a single back end, so selecting it is the only success and nothing ever changes.
bool SelectHttpTransfer(const std::string& strName) { return strName == "libcurl"; }

}  // namespace platform
