// The exchanges of HttpTransfer.h on Windows, over WinHTTP: the system's
// trust store and proxy settings, TLS 1.2 or 1.3, always verified. The
// request's trust file is not used here: on Windows a root is trusted by
// being in the system's store.
//
// WinHTTP's synchronous calls block, so each exchange has a reader thread
// that makes them and hands the body over through a small queue. The thread
// that called Perform makes every call of the sink, keeps the time limits
// and calls OnProgress at least once a second; to end an exchange early it
// closes the request handle, which ends the reader's blocked call.
#include "platform/HttpTransfer.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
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

class CInternetHandle {
public:
    explicit CInternetHandle(HINTERNET h = nullptr) : m_h(h) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET Get() const { return m_h; }
    void Close() {
        if (m_h) WinHttpCloseHandle(m_h);
        m_h = nullptr;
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

// What the reader thread and Perform share; guarded by m_mtx.
struct _tagShared {
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool bHeaders = false;  // answer holds the answer's headers
    _tagHttpAnswer answer;
    std::deque<std::vector<char>> queue;
    bool bEnd = false;  // the reader has ended; nCode is its result
    int nCode = TRANSFER_OK;
    bool bCancel = false;  // Perform ends the exchange
};

void ReadExchange(HINTERNET hRequest, bool bHeadOnly, std::wstring strHeaders, size_t nPiece,
                  _tagShared& shared) {
    int nCode = TRANSFER_OK;
    const wchar_t* pHeaders =
        strHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : strHeaders.c_str();
    const DWORD nHeaders = strHeaders.empty() ? 0 : static_cast<DWORD>(-1L);
    if (!WinHttpSendRequest(hRequest, pHeaders, nHeaders, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(hRequest, nullptr)) {
        nCode = CodeOfError(GetLastError());
    } else {
        _tagHttpAnswer answer;
        ReadAnswer(hRequest, answer);
        {
            std::lock_guard<std::mutex> lock(shared.m_mtx);
            shared.answer = answer;
            shared.bHeaders = true;
        }
        shared.m_cv.notify_all();
        while (!bHeadOnly) {
            std::vector<char> piece(nPiece);
            DWORD nRead = 0;
            if (!WinHttpReadData(hRequest, piece.data(), static_cast<DWORD>(piece.size()),
                                 &nRead)) {
                nCode = CodeOfError(GetLastError());
                break;
            }
            if (nRead == 0) break;
            piece.resize(nRead);
            std::unique_lock<std::mutex> lock(shared.m_mtx);
            shared.m_cv.wait(lock,
                             [&] { return shared.queue.size() < QUEUED_PIECES || shared.bCancel; });
            if (shared.bCancel) break;
            shared.queue.push_back(std::move(piece));
            shared.m_cv.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> lock(shared.m_mtx);
        shared.nCode = nCode;
        shared.bEnd = true;
    }
    shared.m_cv.notify_all();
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
        CInternetHandle session(hSession);
        if (!session.Get()) return TRANSFER_FAILED_INIT;
        DWORD nProtocols =
            WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        if (!WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &nProtocols,
                              sizeof(nProtocols))) {
            nProtocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &nProtocols,
                             sizeof(nProtocols));
        }
        // Stalls are ended here (low-speed limit, Stop); WinHTTP's own
        // receive limit is only a backstop behind them.
        const int nConnect =
            request.nConnectTimeoutMs > 0 ? static_cast<int>(request.nConnectTimeoutMs) : 60000;
        int nReceive = request.nTimeoutMs > 0 ? static_cast<int>(request.nTimeoutMs) : 0;
        if (request.nLowSpeedTimeS > 0) {
            const int nStall = static_cast<int>(request.nLowSpeedTimeS * 1000 + 5000);
            nReceive = nReceive > 0 && nReceive < nStall ? nReceive : nStall;
        }
        WinHttpSetTimeouts(session.Get(), nConnect, nConnect, nConnect, nReceive);

        CInternetHandle connection(WinHttpConnect(session.Get(), strHost.c_str(), parts.nPort, 0));
        if (!connection.Get()) return CodeOfError(GetLastError());
        CInternetHandle requestHandle(WinHttpOpenRequest(
            connection.Get(), request.bHeadOnly ? L"HEAD" : L"GET", strPath.c_str(), nullptr,
            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!requestHandle.Get()) return CodeOfError(GetLastError());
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

        _tagShared shared;
        const size_t nPiece = request.nBufferSize > 0 ? request.nBufferSize : DEFAULT_PIECE;
        std::thread reader(&ReadExchange, requestHandle.Get(), request.bHeadOnly, strHeaders,
                           nPiece, std::ref(shared));
        const int nResult = Follow(request, pSink, shared, answer);
        if (nResult != TRANSFER_OK) {
            // Ends the reader's blocked call.
            {
                std::lock_guard<std::mutex> lock(shared.m_mtx);
                shared.bCancel = true;
            }
            shared.m_cv.notify_all();
            requestHandle.Close();
        }
        reader.join();
        std::lock_guard<std::mutex> lock(shared.m_mtx);
        if (shared.bHeaders) answer = shared.answer;
        return nResult != TRANSFER_OK ? nResult : shared.nCode;
    }

private:
    // Hands the body to the sink until the reader ends (TRANSFER_OK, the
    // reader's code tells the rest) or the exchange must end early.
    static int Follow(const _tagHttpRequest& request, IHttpSink* pSink, _tagShared& shared,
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
