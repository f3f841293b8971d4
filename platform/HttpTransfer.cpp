// The parts of HttpTransfer.h that every back end shares: what a code means.
#include "platform/HttpTransfer.h"

namespace platform {

// Any code not listed, including values outside E_TRANSFER_CODE, counts as a Network failure:
// connect, resolve, time-out, TLS, send, receive and certificate codes all land there. For
// example, 28 gives Network and 22 gives Host.
E_TRANSFER_CLASS ClassOfTransferCode(int nCode) {
    switch (nCode) {
        case TRANSFER_OK:
            return E_TRANSFER_CLASS::None;
        // Host failures are ones where an answer came but cannot be used: a short body, an error
        // status, a refused range, a redirect loop, or a redirect to a scheme other than https.
        case TRANSFER_PARTIAL_FILE:
        case TRANSFER_HTTP_RETURNED_ERROR:
        case TRANSFER_RANGE_ERROR:
        case TRANSFER_TOO_MANY_REDIRECTS:
        case TRANSFER_UNSUPPORTED_PROTOCOL:
            return E_TRANSFER_CLASS::Host;
        // Local failures are on this side: no handle could be made, a bad address, a sink that
        // refused a piece, no memory, or a stop asked by the sink's progress.
        case TRANSFER_FAILED_INIT:
        case TRANSFER_URL_MALFORMAT:
        case TRANSFER_WRITE_ERROR:
        case TRANSFER_OUT_OF_MEMORY:
        case TRANSFER_ABORTED_BY_CALLBACK:
            return E_TRANSFER_CLASS::Local;
        default:
            return E_TRANSFER_CLASS::Network;
    }
}

// Returns static string literals, so the caller owns nothing and may keep the pointer. An unknown
// code gives "transfer failed". Since both back ends call this one function, a code reads the same
// in logs from either target.
const char* DescribeTransferCode(int nCode) {
    switch (nCode) {
        case TRANSFER_OK:
            return "no error";
        case TRANSFER_UNSUPPORTED_PROTOCOL:
            return "not an https address";
        case TRANSFER_FAILED_INIT:
            return "no request was made";
        case TRANSFER_URL_MALFORMAT:
            return "the address cannot be read";
        case TRANSFER_COULDNT_RESOLVE_HOST:
            return "the host name is not known";
        case TRANSFER_COULDNT_CONNECT:
            return "cannot connect to the host";
        case TRANSFER_PARTIAL_FILE:
            return "the answer ended before its length";
        case TRANSFER_HTTP_RETURNED_ERROR:
            return "the host answered with an error status";
        case TRANSFER_WRITE_ERROR:
            return "the body was not taken";
        case TRANSFER_OUT_OF_MEMORY:
            return "out of memory";
        case TRANSFER_OPERATION_TIMEDOUT:
            return "timed out";
        case TRANSFER_RANGE_ERROR:
            return "the answer does not belong to the asked range";
        case TRANSFER_SSL_CONNECT_ERROR:
            return "the TLS handshake failed";
        case TRANSFER_ABORTED_BY_CALLBACK:
            return "stopped";
        case TRANSFER_TOO_MANY_REDIRECTS:
            return "too many redirects";
        case TRANSFER_GOT_NOTHING:
            return "the host closed the connection without an answer";
        case TRANSFER_SEND_ERROR:
            return "sending the request failed";
        case TRANSFER_RECV_ERROR:
            return "the connection broke while receiving";
        case TRANSFER_PEER_FAILED_VERIFICATION:
            return "the host's certificate is not trusted or does not name it";
        default:
            return "transfer failed";
    }
}

}  // namespace platform
