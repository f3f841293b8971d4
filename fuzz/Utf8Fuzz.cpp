// UTF-8 and UTF-32 conversion: valid input converts and back unchanged,
// invalid input gives nothing, never a part.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view bytes = rwfuzz::AsText(pData, nSize);
    const std::wstring strWide = platform::FromUtf8(bytes);
    if (platform::IsValidUtf8(bytes)) {
        RW_FUZZ_CHECK(platform::ToUtf8(strWide) == bytes);
    } else {
        RW_FUZZ_CHECK(strWide.empty());
    }
    // The same bytes as wide characters (four at a time).
    std::wstring strUnits;
    for (size_t i = 0; i + 4 <= nSize; i += 4) {
        uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= uint32_t(pData[i + b]) << (8 * b);
        strUnits += static_cast<wchar_t>(u);
    }
    const std::string strUtf8 = platform::ToUtf8(strUnits);
    bool bValidUnits = true;
    for (wchar_t c : strUnits) {
        const uint32_t u = static_cast<uint32_t>(c);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) bValidUnits = false;
    }
    if (bValidUnits) {
        RW_FUZZ_CHECK(platform::IsValidUtf8(strUtf8));
        RW_FUZZ_CHECK(platform::FromUtf8(strUtf8) == strUnits);
    } else {
        RW_FUZZ_CHECK(strUtf8.empty());
    }
    return 0;
}
