// The two small HTTPS operations of the engine, run on the caller's thread.
//
// QueryRemoteFile asks for a file's size and modification time with a
// header-only request (no redirects followed); FetchText reads a small text
// such as the update-check manifest (up to 3 redirects). Both use 3-second
// limits, go through the transfer layer (platform/HttpTransfer.h, TLS
// verified) and never throw.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HttpTransfer.h"

// What a header request found out about a file.
struct _tagRemoteInfo {
    uint64_t nSize = 0;        // 0: no successful answer or no usable length
    int64_t nTime = -1;        // modification time (seconds since 1970), -1 when none
    std::string strValidator;  // the strong ETag if given, else Last-Modified; may be empty
    int nCurlCode = platform::TRANSFER_FAILED_INIT;  // the transfer's code
    long nStatus = 0;                                // HTTP status of the answer, 0 when none came
};

// The header request of QueryRemoteFile, without touching the context.
_tagRemoteInfo QueryRemoteInfo(const std::string& url);

// False when the answer names another version than strValidator: it
// carries a validator of the same kind (ETag for a tag, Last-Modified for a
// date) with another value. An answer without one cannot tell: true.
bool IsSameVersion(const platform::_tagHttpAnswer& answer, const std::string& strValidator);

// The validator an answer carries (its strong ETag, else its Last-Modified),
// as QueryRemoteInfo reads it; empty when it carries neither.
std::string AnswerValidator(const platform::_tagHttpAnswer& answer);

// Size in bytes of the file at url, or 0 when the host gave no successful
// answer, sent no length, or the length does not fit 32 bits. A successful
// answer that carries a modification time also stores that time in the
// installation context under FileNameOfUrl(url).
uint32_t QueryRemoteFile(const std::string& url);

// The body of a successful (2xx) answer; empty when the transfer failed or
// broke off, the host answered with an error, or the body is larger than
// FETCH_TEXT_LIMIT bytes.
std::string FetchText(const std::string& url);

inline constexpr size_t FETCH_TEXT_LIMIT = 8u << 20;
