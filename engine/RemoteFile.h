// The two small HTTPS operations of the engine, run on the caller's thread.
//
// QueryRemoteFile asks for a file's size and modification time with a
// header-only request (no redirects followed); FetchText reads a small text
// such as the update-check manifest (up to 3 redirects). Both use 3-second
// limits, verify the peer and its name, and never throw.
#pragma once

#include <cstdint>
#include <string>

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
