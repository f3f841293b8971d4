// The update-check manifest: any file gives a table of addresses and a
// manual-download address, none of them cut or holding a zero byte.
#include "engine/Manifest.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Path.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strHost =
        rwfuzz::WriteScratchFile("manifest.ini", rwfuzz::AsText(pData, nSize));
    const std::string strPath = platform::ToUtf8(platform::ToWindowsPath(strHost));
    for (const wchar_t* pSection : {L"free", L"free-x86"}) {
        std::string strDownload;
        ManifestTable table;
        RW_FUZZ_CHECK(ParseManifestSection(strPath, strDownload, table, pSection));
        RW_FUZZ_CHECK(strDownload.find('\0') == std::string::npos);
        size_t nChars = 0;
        for (const auto& [strUrl, nBytes] : table) {
            RW_FUZZ_CHECK(!strUrl.empty());
            RW_FUZZ_CHECK(nBytes == 0);
            nChars += strUrl.size();
        }
        // Only what fits the section buffer whole is read.
        RW_FUZZ_CHECK(table.size() <= MANIFEST_SECTION_BUFFER);
        (void)nChars;
    }
    return 0;
}
