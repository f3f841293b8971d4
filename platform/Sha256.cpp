// The parts of Sha256.h that every back end shares.
#include "platform/Sha256.h"

namespace platform {

std::string LowerHexOf(const unsigned char* pBytes, size_t nCount) {
    static const char* s_szHex = "0123456789abcdef";
    std::string strOut;
    strOut.reserve(nCount * 2);
    for (size_t i = 0; i < nCount; ++i) {
        strOut += s_szHex[pBytes[i] >> 4];
        strOut += s_szHex[pBytes[i] & 15];
    }
    return strOut;
}

std::string CSha256::Of(std::string_view data) {
    CSha256 digest;
    digest.Update(data.data(), data.size());
    return digest.Finish();
}

}  // namespace platform
