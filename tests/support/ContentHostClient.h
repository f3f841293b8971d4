// What tests need to talk to the content-host fixture: its state file, the
// fault server's control requests, and a loopback port nobody listens on.
#pragma once

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace rwtest {

// NAME=value lines of the fixture's state file; empty when it is missing.
inline std::map<std::string, std::string> ReadContentHostState(const std::string& strPath) {
    std::map<std::string, std::string> values;
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        const size_t nEq = strLine.find('=');
        if (nEq != std::string::npos) values[strLine.substr(0, nEq)] = strLine.substr(nEq + 1);
    }
    return values;
}

// One control request to the fault server at strFaultUrl (a POST when pPost
// is given), trusting strCa; the body of a 200 answer, nothing otherwise.
inline std::optional<std::string> FaultControl(const std::string& strFaultUrl,
                                               const std::string& strCa, const std::string& strPath,
                                               const std::string* pPost) {
    CURL* h = curl_easy_init();
    if (!h) return std::nullopt;
    std::string strBody;
    const std::string strUrl = strFaultUrl + strPath;
    auto append = +[](char* pData, size_t nSize, size_t nCount, void* pUser) {
        static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
        return nSize * nCount;
    };
    curl_easy_setopt(h, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, strCa.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &strBody);
    if (pPost) curl_easy_setopt(h, CURLOPT_POSTFIELDS, pPost->c_str());
    const CURLcode rc = curl_easy_perform(h);
    long nCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &nCode);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK || nCode != 200) return std::nullopt;
    return strBody;
}

// A loopback port that nobody listens on (bound once, then released).
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace rwtest
