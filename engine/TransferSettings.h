// Time limits, retry numbers and the request settings shared by every
// transfer of the engine.
//
// The defaults are the product's numbers. SetTransferLimits is a seam for the
// test suite only (it shortens the waits so the suite stays fast); the
// program never calls it. Set it while no transfer runs: workers read the
// limits without a lock.
#pragma once

#include <string>

#include "platform/HttpTransfer.h"

struct _tagTransferLimits {
    long nRangeTimeoutMs = 180000;        // whole range transfer; then resumed
    long nRangeConnectTimeoutMs = 30000;  // connect phase of a range transfer
    long nLowSpeedTimeS = 30;             // a range transfer that delivers nothing this long ends
    long nQueryTimeoutMs = 3000;          // header request and text fetch, total and connect
    long nRetryPauseMs = 3000;            // pause after a counted failure
    long nPassPauseMs = 50;               // pause between attempts of a worker
    int nMaxFailures = 3;                 // counted failures before a job gives up
    // Folder of hashed system root certificates (posix build); empty means
    // the transfer library's own.
    std::string strSystemCaPath;
};

const _tagTransferLimits& GetTransferLimits();
void SetTransferLimits(const _tagTransferLimits& limits);

// The user agent of every request to the content host.
inline constexpr const char* DOWNLOAD_USER_AGENT = "WCKZODPT-DI-0.1.9-VZIHVKGPSY-VDQEE-NVBMF1";

// A request for url with what every transfer shares: the user agent and the
// trusted roots (the system's store plus the trust file of the skin folder
// when the configuration names one). https only and verification are the
// transfer layer's own.
platform::_tagHttpRequest MakeTransferRequest(const std::string& url);
