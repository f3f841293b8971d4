// What tests need to talk to the content-host fixture: its state file, the
// fault server's control requests (through the platform's transfer back end,
// so the same code runs on both targets), and a loopback port nobody listens
// on.
//
// The fixture runs on the Linux host. A Windows test under Wine reads its
// state as Windows sees it: host paths on drive Z:, and the host named
// "localhost" (Wine checks a certificate's DNS names only).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/HttpTransfer.h"

namespace rwtest {

// The loopback host's name in the URLs a test makes.
inline const char* LoopbackHost() {
#ifdef _WIN32
    return "localhost";
#else
    return "127.0.0.1";
#endif
}

// A value of the state file as this target sees it.
inline std::string StateValueForTarget(std::string strValue) {
#ifdef _WIN32
    const std::string strLoopback = "https://127.0.0.1:";
    if (strValue.rfind(strLoopback, 0) == 0)
        strValue =
            std::string("https://") + LoopbackHost() + ":" + strValue.substr(strLoopback.size());
    else if (!strValue.empty() && strValue[0] == '/')
        strValue = "Z:" + strValue;
#endif
    return strValue;
}

// NAME=value lines of the fixture's state file; empty when it is missing.
inline std::map<std::string, std::string> ReadContentHostState(const std::string& strPath) {
    std::map<std::string, std::string> values;
    std::ifstream in(StateValueForTarget(strPath));
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        const size_t nEq = strLine.find('=');
        if (nEq != std::string::npos)
            values[strLine.substr(0, nEq)] = StateValueForTarget(strLine.substr(nEq + 1));
    }
    return values;
}

// One control request to the fault server at strFaultUrl (a POST when pPost
// is given), trusting strCa; the body of a 200 answer, nothing otherwise.
// The process must have set up the transfers (platform::InitHttpTransfer).
inline std::optional<std::string> FaultControl(const std::string& strFaultUrl,
                                               const std::string& strCa, const std::string& strPath,
                                               const std::string* pPost) {
    class CCollect : public platform::IHttpSink {
    public:
        bool OnBody(const platform::_tagHttpAnswer&, const char* pData, size_t nCount) override {
            m_strBody.append(pData, nCount);
            return true;
        }
        std::string m_strBody;
    } collect;
    platform::_tagHttpRequest request;
    request.strUrl = strFaultUrl + strPath;
    request.strTrustFile = strCa;
    request.nTimeoutMs = 10000;
    if (pPost) request.strPostBody = *pPost;
    platform::_tagHttpAnswer answer;
    const int nCode = platform::GetHttpTransfer().Perform(request, &collect, answer);
    if (nCode != platform::TRANSFER_OK || answer.nStatus != 200) return std::nullopt;
    return collect.m_strBody;
}

// Percent-encodes a text for a URL's query.
inline std::string QueryEscape(const std::string& strText) {
    static const char* s_szHex = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char c : strText) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            strOut += static_cast<char>(c);
        } else {
            strOut += '%';
            strOut += s_szHex[c >> 4];
            strOut += s_szHex[c & 15];
        }
    }
    return strOut;
}

// A loopback port that nobody listens on (bound once, then released).
inline int ClosedPort() {
#ifdef _WIN32
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::closesocket(s);
    WSACleanup();
#else
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
#endif
    return ntohs(addr.sin_port);
}

}  // namespace rwtest
