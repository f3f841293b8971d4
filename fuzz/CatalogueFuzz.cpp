// Compiled catalogues (.mo): the structural check takes any bytes, and a
// catalogue it lets through is read and looked up without harm.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "i18n/CatalogueFile.h"
#include "i18n/LanguageManager.h"
#include "platform/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view image = rwfuzz::AsText(pData, nSize);
    if (!CCatalogueFile::IsSoundImage(image)) return 0;
    const std::string strHost = rwfuzz::WriteScratchFile("lang/de/LC_MESSAGES/de.mo", image);
    RW_FUZZ_CHECK(CCatalogueFile::IsSoundFile(platform::ToWindowsPath(strHost)));
    CLanguageManager manager;
    manager.SetLocale("de", platform::ToWindowsPath(rwfuzz::ScratchFolder() + "/lang"));
    for (const wchar_t* pKey : {L"Retry", L"Quit", L"Install Now", L""})
        (void)manager.Translate(pKey);
    manager.SetLocale("en", platform::ToWindowsPath(rwfuzz::ScratchFolder() + "/lang"));
    return 0;
}
