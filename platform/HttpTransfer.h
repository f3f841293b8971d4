#pragma once
// HTTPS exchanges as the download engine needs them: a header request, a
// GET of a whole body or of a byte range (with If-Range) whose body goes to a
// sink as it arrives (or a POST of a small body, for control requests), with time limits, a
// low-speed limit and redirects that stay on https. TLS is always verified: the peer's certificate
// must chain to a trusted root and name the host.
//
// One interface, one back end per target, the build picks it: libcurl on
// the posix build (HttpTransferPosix.cpp), WinHTTP on Windows. Tests may
// name the back end (SelectHttpTransfer). A back end keeps no state between
// exchanges: Perform may run on any number of threads at once, each exchange
// on a connection of its own, and never throws. Every failure comes back as
// a result code.
//
// Result codes are the engine's error vocabulary (its hooks report them), on
// every back end; their values are libcurl's result codes, so that a code
// means the same in a log of either target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum E_TRANSFER_CODE : int32_t {
    TRANSFER_OK = 0,
    TRANSFER_UNSUPPORTED_PROTOCOL = 1,  // not https (also after a redirect)
    TRANSFER_FAILED_INIT = 2,           // no exchange was made
    TRANSFER_URL_MALFORMAT = 3,
    TRANSFER_COULDNT_RESOLVE_HOST = 6,
    TRANSFER_COULDNT_CONNECT = 7,
    TRANSFER_PARTIAL_FILE = 18,         // the body ended before its announced length
    TRANSFER_HTTP_RETURNED_ERROR = 22,  // the engine's code for an error status
    TRANSFER_WRITE_ERROR = 23,          // the sink refused a piece of the body
    TRANSFER_OUT_OF_MEMORY = 27,
    TRANSFER_OPERATION_TIMEDOUT = 28,   // a time limit or the low-speed limit
    TRANSFER_RANGE_ERROR = 33,          // the engine's code for a refused answer
    TRANSFER_SSL_CONNECT_ERROR = 35,    // the TLS handshake failed
    TRANSFER_ABORTED_BY_CALLBACK = 42,  // the sink's progress asked to stop
    TRANSFER_TOO_MANY_REDIRECTS = 47,
    TRANSFER_GOT_NOTHING = 52,  // the connection closed without an answer
    TRANSFER_SEND_ERROR = 55,
    TRANSFER_RECV_ERROR = 56,                // the connection was reset or broke
    TRANSFER_PEER_FAILED_VERIFICATION = 60,  // the host's certificate or name
};

// What a code says failed: nothing, the network (connect, TLS, reset,
// time-out), the host (an answer that cannot be used), or this side (the
// sink refused, a stop, a request that could not be made).
enum class E_TRANSFER_CLASS : int32_t { None = 0, Network = 1, Host = 2, Local = 3 };
E_TRANSFER_CLASS ClassOfTransferCode(int nCode);
// A short text for a code ("cannot connect to the host"); the same on every
// back end.
const char* DescribeTransferCode(int nCode);

struct _tagHttpRequest {
    std::string strUrl;
    bool bHeadOnly = false;      // a header request: no body
    std::string strPostBody;     // sent as the body of a POST; empty: GET (or HEAD)
    std::string strRange;        // "first-last" asks for those bytes; empty for the whole body
    std::string strIfRange;      // validator sent as If-Range; empty sends none
    int nMaxRedirects = 0;       // redirects followed (https only); 0 follows none
    long nTimeoutMs = 0;         // the whole exchange; 0 is no limit
    long nConnectTimeoutMs = 0;  // the connect phase (TLS included); 0 is the back end's
    long nLowSpeedTimeS = 0;     // ends as a time-out after this long without a byte; 0 is off
    size_t nBufferSize = 0;      // a hint for the size of the pieces of the body; 0 is the default
    std::string strUserAgent;
    // Roots trusted beside the system's: a PEM file in host form (empty for
    // none), and on the posix build the folder of hashed system roots (empty
    // for the library's default).
    std::string strTrustFile;
    std::string strSystemCaPath;
};

// The last answer of an exchange (after the redirects it followed).
struct _tagHttpAnswer {
    long nStatus = 0;             // 0 when no answer came
    int64_t nContentLength = -1;  // -1 when the answer gave none
    int64_t nFileTime = -1;       // Last-Modified in seconds since 1970; -1 when none
    std::string strETag;          // header values as sent; empty when absent
    std::string strLastModified;
    std::string strContentRange;
};

// Receives one exchange's body on the thread that runs Perform.
class IHttpSink {
public:
    virtual ~IHttpSink() = default;
    // A piece of the body of the answer (whose headers are complete by
    // then). False ends the exchange with TRANSFER_WRITE_ERROR.
    virtual bool OnBody(const _tagHttpAnswer& answer, const char* pData, size_t nCount) = 0;
    // Called at least once a second while the exchange runs, also when
    // nothing arrives: body bytes so far, the bytes the answer announced (0
    // when unknown) and the current speed. False ends the exchange with
    // TRANSFER_ABORTED_BY_CALLBACK.
    virtual bool OnProgress(uint64_t nReceived, uint64_t nExpected, double dBytesPerSecond) {
        return true;
    }
};

class IHttpTransfer {
public:
    virtual ~IHttpTransfer() = default;
    virtual const char* GetName() const = 0;
    // Runs one exchange on the calling thread and returns its code; answer
    // holds the last answer's status and headers (also on failure, as far as
    // they came). A header request takes no sink; a body without a sink is
    // read and dropped.
    virtual int Perform(const _tagHttpRequest& request, IHttpSink* pSink,
                        _tagHttpAnswer& answer) = 0;
};

// Sets up what the back end shares between exchanges, and tears it down:
// once per process, on its main thread, before the first exchange and after
// the last.
void InitHttpTransfer();
void CleanupHttpTransfer();

// The selected back end (the build's default until a test selects another).
IHttpTransfer& GetHttpTransfer();
// Names of the back ends of this build; the first is the default.
std::vector<std::string> HttpTransferNames();
// Test seam: selects a back end by name; false (nothing changes) when this
// build has none of that name. Only while no exchange runs.
bool SelectHttpTransfer(const std::string& strName);

}  // namespace platform
