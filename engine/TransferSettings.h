// Time limits, retry numbers and TLS settings shared by every libcurl
// transfer of the engine.
//
// The defaults are the product's numbers. SetTransferLimits is a seam for the
// test suite only (it shortens the waits so the suite stays fast); the
// program never calls it. Set it while no transfer runs: workers read the
// limits without a lock.
#pragma once

#include <curl/curl.h>

#include <string>

struct _tagTransferLimits {
    long nRangeTimeoutMs = 180000;        // whole range transfer; then resumed
    long nRangeConnectTimeoutMs = 30000;  // connect phase of a range transfer
    long nLowSpeedTimeS = 30;             // a range transfer that delivers nothing this long ends
    long nQueryTimeoutMs = 3000;          // header request and text fetch, total and connect
    long nRetryPauseMs = 3000;            // pause after a counted failure
    long nPassPauseMs = 50;               // pause between attempts of a worker
    int nMaxFailures = 3;                 // counted failures before a job gives up
    // Folder of hashed system root certificates; empty means libcurl's own.
    std::string strSystemCaPath;
};

const _tagTransferLimits& GetTransferLimits();
void SetTransferLimits(const _tagTransferLimits& limits);

// The user agent of every request to the content host.
inline constexpr const char* DOWNLOAD_USER_AGENT = "WCKZODPT-DI-0.1.9-VZIHVKGPSY-VDQEE-NVBMF1";

// Sets what every transfer shares: https only (also after a redirect), peer
// and host verification on, trusted roots = the system's store plus the
// trust file of the skin folder when the configuration names one, no
// signals. Returns false when libcurl refused one of them; the caller then
// makes no request.
bool ApplyTransferSecurity(CURL* hCurl);
