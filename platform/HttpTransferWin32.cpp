// The exchanges of HttpTransfer.h on Windows, over WinHTTP: the system's
// trust store and proxy settings, TLS 1.2 or 1.3, always verified. The
// request's trust file is not used here: on Windows a root is trusted by
// being in the system's store.
//
// WinHTTP's synchronous calls block, so each exchange has a reader thread
// that makes them and hands the body over through a small queue. The thread
// that called Perform makes every call of the sink, keeps the time limits
// and calls OnProgress at least once a second. To end an exchange early,
// Perform leaves the reader behind: a blocked call is not ended by closing
// its handle everywhere (Wine's is not), and a handle closed under another
// thread's call could be reused by the next exchange. The reader owns the
// exchange's handles, ends at its next call or at WinHTTP's own time-outs,
// and closes them; it never calls the sink.
#include "platform/HttpTransfer.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Utf8.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Pieces of the body waiting for the sink, at most: memory stays small.
constexpr size_t QUEUED_PIECES = 2;
constexpr size_t DEFAULT_PIECE = 64 * 1024;
// How long after our own limit WinHTTP's receive limit ends a call.
constexpr int BACKSTOP_MS = 5000;

class CInternetHandle {
public:
    explicit CInternetHandle(HINTERNET h = nullptr) : m_h(h) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET Get() const { return m_h; }
    void Close() { Reset(nullptr); }
    void Reset(HINTERNET h) {
        if (m_h) WinHttpCloseHandle(m_h);
        m_h = h;
    }

private:
    HINTERNET m_h;
};

int CodeOfError(DWORD nError) {
    switch (nError) {
        case ERROR_WINHTTP_TIMEOUT:
            return TRANSFER_OPERATION_TIMEDOUT;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return TRANSFER_COULDNT_RESOLVE_HOST;
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return TRANSFER_COULDNT_CONNECT;
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return TRANSFER_GOT_NOTHING;
        case ERROR_WINHTTP_INVALID_URL:
            return TRANSFER_URL_MALFORMAT;
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return TRANSFER_UNSUPPORTED_PROTOCOL;
        case ERROR_WINHTTP_REDIRECT_FAILED:
            return TRANSFER_TOO_MANY_REDIRECTS;
        case ERROR_WINHTTP_OPERATION_CANCELLED:
            return TRANSFER_ABORTED_BY_CALLBACK;
        case ERROR_NOT_ENOUGH_MEMORY:
            return TRANSFER_OUT_OF_MEMORY;
        // A root that is not trusted or a certificate of another name comes
        // as any of these (Wine reports the secure channel's error).
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
            return TRANSFER_PEER_FAILED_VERIFICATION;
        default:
            return TRANSFER_RECV_ERROR;
    }
}

std::wstring QueryHeader(HINTERNET hRequest, const wchar_t* szName) {
    DWORD nBytes = 0;
    WinHttpQueryHeaders(hRequest, WINHTTP_QUERY_CUSTOM, szName, WINHTTP_NO_OUTPUT_BUFFER, &nBytes,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || nBytes == 0) return {};
    std::wstring strValue(nBytes / sizeof(wchar_t) + 1, L'\0');
    nBytes = static_cast<DWORD>(strValue.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(hRequest, WINHTTP_QUERY_CUSTOM, szName, strValue.data(), &nBytes,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    strValue.resize(nBytes / sizeof(wchar_t));
    return strValue;
}

void ReadAnswer(HINTERNET hRequest, _tagHttpAnswer& answer) {
    answer = {};
    DWORD nStatus = 0;
    DWORD nSize = sizeof(nStatus);
    if (WinHttpQueryHeaders(hRequest, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &nStatus, &nSize,
                            WINHTTP_NO_HEADER_INDEX))
        answer.nStatus = static_cast<long>(nStatus);
    const std::string strLength = ToUtf8(QueryHeader(hRequest, L"Content-Length"));
    if (!strLength.empty()) {
        char* pEnd = nullptr;
        const long long nLength = std::strtoll(strLength.c_str(), &pEnd, 10);
        if (pEnd && *pEnd == '\0' && nLength >= 0) answer.nContentLength = nLength;
    }
    answer.strETag = ToUtf8(QueryHeader(hRequest, L"ETag"));
    const std::wstring strModified = QueryHeader(hRequest, L"Last-Modified");
    answer.strLastModified = ToUtf8(strModified);
    SYSTEMTIME st{};
    FILETIME ft{};
    if (!strModified.empty() && WinHttpTimeToSystemTime(strModified.c_str(), &st) &&
        SystemTimeToFileTime(&st, &ft)) {
        ULARGE_INTEGER t;
        t.LowPart = ft.dwLowDateTime;
        t.HighPart = ft.dwHighDateTime;
        // 100-ns ticks since 1601 to seconds since 1970.
        answer.nFileTime = static_cast<int64_t>(t.QuadPart / 10000000ULL) - 11644473600LL;
    }
    answer.strContentRange = ToUtf8(QueryHeader(hRequest, L"Content-Range"));
}

// One exchange: its handles (used by the reader thread only, once it runs)
// and what the reader and Perform share, guarded by m_mtx. Owned jointly by
// both; the handles close with the last owner.
struct _tagExchange {
    CInternetHandle session;
    CInternetHandle connection;
    CInternetHandle request;
    bool bHeadOnly = false;
    std::wstring strHeaders;
    std::string strPostBody;
    size_t nPiece = DEFAULT_PIECE;

    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool bHeaders = false;  // answer holds the answer's headers
    _tagHttpAnswer answer;
    std::deque<std::vector<char>> queue;
    bool bEnd = false;  // the reader has ended; nCode is its result
    int nCode = TRANSFER_OK;
    bool bCancel = false;  // Perform has left; the reader ends at its next step
};

void ReadExchange(std::shared_ptr<_tagExchange> x) {
    int nCode = TRANSFER_OK;
    const HINTERNET hRequest = x->request.Get();
    const wchar_t* pHeaders =
        x->strHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : x->strHeaders.c_str();
    const DWORD nHeaders = x->strHeaders.empty() ? 0 : static_cast<DWORD>(-1L);
    void* pBody = x->strPostBody.empty() ? WINHTTP_NO_REQUEST_DATA : x->strPostBody.data();
    const DWORD nBody = static_cast<DWORD>(x->strPostBody.size());
    if (!WinHttpSendRequest(hRequest, pHeaders, nHeaders, pBody, nBody, nBody, 0) ||
        !WinHttpReceiveResponse(hRequest, nullptr)) {
        nCode = CodeOfError(GetLastError());
    } else {
        _tagHttpAnswer answer;
        ReadAnswer(hRequest, answer);
        {
            std::lock_guard<std::mutex> lock(x->m_mtx);
            x->answer = answer;
            x->bHeaders = true;
        }
        x->m_cv.notify_all();
        while (!x->bHeadOnly) {
            // What has arrived, as soon as anything has: a read of a whole
            // piece would hold back bytes until the piece is full.
            DWORD nAvailable = 0;
            if (!WinHttpQueryDataAvailable(hRequest, &nAvailable)) {
                nCode = CodeOfError(GetLastError());
                break;
            }
            if (nAvailable == 0) break;
            std::vector<char> piece(std::min<size_t>(nAvailable, x->nPiece));
            DWORD nRead = 0;
            if (!WinHttpReadData(hRequest, piece.data(), static_cast<DWORD>(piece.size()),
                                 &nRead)) {
                nCode = CodeOfError(GetLastError());
                break;
            }
            if (nRead == 0) break;
            piece.resize(nRead);
            std::unique_lock<std::mutex> lock(x->m_mtx);
            x->m_cv.wait(lock, [&] { return x->queue.size() < QUEUED_PIECES || x->bCancel; });
            if (x->bCancel) break;
            x->queue.push_back(std::move(piece));
            x->m_cv.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> lock(x->m_mtx);
        x->nCode = nCode;
        x->bEnd = true;
    }
    x->m_cv.notify_all();
}

class CWinHttpTransfer : public IHttpTransfer {
public:
    const char* GetName() const override { return "winhttp"; }

    int Perform(const _tagHttpRequest& request, IHttpSink* pSink, _tagHttpAnswer& answer) override {
        answer = {};
        const std::wstring strUrl = FromUtf8(request.strUrl);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof(parts);
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(strUrl.c_str(), 0, 0, &parts)) return TRANSFER_URL_MALFORMAT;
        if (parts.nScheme != INTERNET_SCHEME_HTTPS) return TRANSFER_UNSUPPORTED_PROTOCOL;
        const std::wstring strHost(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring strPath(parts.lpszUrlPath, parts.dwUrlPathLength);
        if (parts.lpszExtraInfo) strPath.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (strPath.empty()) strPath = L"/";

        // The system's proxy settings; systems before 8.1 only know the
        // configured default proxy.
        const std::wstring strAgent = FromUtf8(request.strUserAgent);
        HINTERNET hSession = WinHttpOpen(strAgent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (!hSession)
            hSession = WinHttpOpen(strAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        auto x = std::make_shared<_tagExchange>();
        CInternetHandle& session = x->session;
        session.Reset(hSession);
        if (!session.Get()) return TRANSFER_FAILED_INIT;
        DWORD nProtocols =
            WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        if (!WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &nProtocols,
                              sizeof(nProtocols))) {
            nProtocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &nProtocols,
                             sizeof(nProtocols));
        }
        // The time limits and Stop are kept by Follow; WinHTTP's own receive
        // limit is a backstop a while behind them, so that a limit always
        // ends the exchange as a time-out, and a left reader ends in time.
        const int nConnect =
            request.nConnectTimeoutMs > 0 ? static_cast<int>(request.nConnectTimeoutMs) : 60000;
        int nReceive =
            request.nTimeoutMs > 0 ? static_cast<int>(request.nTimeoutMs) + BACKSTOP_MS : 0;
        if (request.nLowSpeedTimeS > 0) {
            const int nStall = static_cast<int>(request.nLowSpeedTimeS * 1000) + BACKSTOP_MS;
            nReceive = nReceive > 0 && nReceive < nStall ? nReceive : nStall;
        }
        WinHttpSetTimeouts(session.Get(), nConnect, nConnect, nConnect, nReceive);

        CInternetHandle& connection = x->connection;
        connection.Reset(WinHttpConnect(session.Get(), strHost.c_str(), parts.nPort, 0));
        if (!connection.Get()) return CodeOfError(GetLastError());
        CInternetHandle& requestHandle = x->request;
        requestHandle.Reset(WinHttpOpenRequest(connection.Get(),
                                               request.bHeadOnly             ? L"HEAD"
                                               : request.strPostBody.empty() ? L"GET"
                                                                             : L"POST",
                                               strPath.c_str(), nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!requestHandle.Get()) return CodeOfError(GetLastError());
        // The wait for the answer's headers has a limit of its own.
        if (nReceive > 0)
            WinHttpSetOption(requestHandle.Get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                             &nReceive, sizeof(nReceive));
        if (request.nMaxRedirects <= 0) {
            DWORD nFeature = WINHTTP_DISABLE_REDIRECTS;
            WinHttpSetOption(requestHandle.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &nFeature,
                             sizeof(nFeature));
        } else {
            // The exchange starts on https; a redirect may not leave it.
            DWORD nPolicy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
            WinHttpSetOption(requestHandle.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &nPolicy,
                             sizeof(nPolicy));
            DWORD nMax = static_cast<DWORD>(request.nMaxRedirects);
            WinHttpSetOption(requestHandle.Get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                             &nMax, sizeof(nMax));
        }
        std::wstring strHeaders;
        if (!request.strRange.empty()) strHeaders += L"Range: bytes=" + FromUtf8(request.strRange);
        if (!request.strIfRange.empty()) {
            if (!strHeaders.empty()) strHeaders += L"\r\n";
            strHeaders += L"If-Range: " + FromUtf8(request.strIfRange);
        }

        x->bHeadOnly = request.bHeadOnly;
        x->strHeaders = std::move(strHeaders);
        x->strPostBody = request.strPostBody;
        x->nPiece = request.nBufferSize > 0 ? request.nBufferSize : DEFAULT_PIECE;
        std::thread reader(&ReadExchange, x);
        const int nResult = Follow(request, pSink, *x, answer);
        std::lock_guard<std::mutex> lock(x->m_mtx);
        if (x->bHeaders) answer = x->answer;
        if (x->bEnd) {
            reader.join();
            return nResult != TRANSFER_OK ? nResult : x->nCode;
        }
        // Ended early while the reader is still in a call.
        x->bCancel = true;
        x->m_cv.notify_all();
        reader.detach();
        return nResult;
    }

private:
    // Hands the body to the sink until the reader ends (TRANSFER_OK, the
    // reader's code tells the rest) or the exchange must end early.
    static int Follow(const _tagHttpRequest& request, IHttpSink* pSink, _tagExchange& shared,
                      _tagHttpAnswer& answer) {
        const Clock::time_point tStart = Clock::now();
        Clock::time_point tLastByte = tStart;
        Clock::time_point tLastProgress = tStart;
        uint64_t nReceived = 0;
        for (;;) {
            std::vector<char> piece;
            bool bEnd = false;
            {
                std::unique_lock<std::mutex> lock(shared.m_mtx);
                shared.m_cv.wait_for(lock, std::chrono::milliseconds(250),
                                     [&] { return !shared.queue.empty() || shared.bEnd; });
                if (shared.bHeaders) answer = shared.answer;
                if (!shared.queue.empty()) {
                    piece = std::move(shared.queue.front());
                    shared.queue.pop_front();
                    shared.m_cv.notify_all();
                }
                bEnd = shared.bEnd && shared.queue.empty() && piece.empty();
                if (bEnd && shared.nCode == TRANSFER_OK && !request.bHeadOnly &&
                    answer.nContentLength >= 0 &&
                    nReceived < static_cast<uint64_t>(answer.nContentLength))
                    return TRANSFER_PARTIAL_FILE;
            }
            const Clock::time_point tNow = Clock::now();
            if (!piece.empty()) {
                tLastByte = tNow;
                nReceived += piece.size();
                if (pSink && !pSink->OnBody(answer, piece.data(), piece.size()))
                    return TRANSFER_WRITE_ERROR;
            }
            if (bEnd) return TRANSFER_OK;
            if (request.nTimeoutMs > 0 &&
                tNow - tStart > std::chrono::milliseconds(request.nTimeoutMs))
                return TRANSFER_OPERATION_TIMEDOUT;
            if (request.nLowSpeedTimeS > 0 &&
                tNow - tLastByte > std::chrono::seconds(request.nLowSpeedTimeS))
                return TRANSFER_OPERATION_TIMEDOUT;
            if (pSink && (!piece.empty() || tNow - tLastProgress >= std::chrono::seconds(1))) {
                tLastProgress = tNow;
                const double dSeconds = std::chrono::duration<double>(tNow - tStart).count();
                const uint64_t nExpected =
                    answer.nContentLength > 0 ? static_cast<uint64_t>(answer.nContentLength) : 0;
                if (!pSink->OnProgress(
                        nReceived, nExpected,
                        dSeconds > 0 ? static_cast<double>(nReceived) / dSeconds : 0.0))
                    return TRANSFER_ABORTED_BY_CALLBACK;
            }
        }
    }
};

}  // namespace

void InitHttpTransfer() {}

void CleanupHttpTransfer() {}

IHttpTransfer& GetHttpTransfer() {
    static CWinHttpTransfer s_winhttp;
    return s_winhttp;
}

std::vector<std::string> HttpTransferNames() { return {"winhttp"}; }

bool SelectHttpTransfer(const std::string& strName) { return strName == "winhttp"; }

}  // namespace platform
