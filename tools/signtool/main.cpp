// rw-signtool: appends a signature to a file, or checks one.
//
//   rw-signtool sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem] FILE
//   rw-signtool verify [--roots ROOTS.pem] FILE
//
// The signature is the one the installer's trust check expects (see
// platform/TrustCheck.h). Exit code 0 on success, 1 on failure, 2 on a
// usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/TrustCheck.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: rw-signtool sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem] FILE\n"
                 "       rw-signtool verify [--roots ROOTS.pem] FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string strCommand = argv[1];
    std::string strKey, strCert, strChain, strRoots, strFile;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--key") {
            if (!value(strKey)) return Usage();
        } else if (a == "--cert") {
            if (!value(strCert)) return Usage();
        } else if (a == "--chain") {
            if (!value(strChain)) return Usage();
        } else if (a == "--roots") {
            if (!value(strRoots)) return Usage();
        } else if (strFile.empty() && a.rfind("--", 0) != 0) {
            strFile = a;
        } else {
            return Usage();
        }
    }
    if (strFile.empty()) return Usage();
    std::string strReason;
    if (strCommand == "sign") {
        if (strKey.empty() || strCert.empty()) return Usage();
        if (!platform::SignFile(strFile, strKey, strCert, strChain, &strReason)) {
            std::fprintf(stderr, "rw-signtool: %s\n", strReason.c_str());
            return 1;
        }
        return 0;
    }
    if (strCommand == "verify") {
        if (!platform::VerifyFileTrust(strFile, strRoots, &strReason)) {
            std::fprintf(stderr, "rw-signtool: %s\n", strReason.c_str());
            return 1;
        }
        std::printf("%s: signature good\n", strFile.c_str());
        return 0;
    }
    return Usage();
}
