// Language.ini: any file gives a language list (possibly empty) whose names
// and codes hold no line break, and looking a code up in it ends.
#include "fuzz/FuzzSupport.h"
#include "i18n/LanguageManager.h"
#include "platform/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strHost =
        rwfuzz::WriteScratchFile("Language.ini", rwfuzz::AsText(pData, nSize));
    CLanguageManager manager;
    manager.LoadLanguageList(platform::ToWindowsPath(strHost));
    for (const auto& [strName, strCode] : manager.GetLanguageList()) {
        RW_FUZZ_CHECK(!strName.empty());
        RW_FUZZ_CHECK(strName.find_first_of(L"\r\n") == std::wstring::npos);
        RW_FUZZ_CHECK(strCode.find_first_of(L"\r\n") == std::wstring::npos);
    }
    for (const char* pCode : {"en", "ja", "zh", "de_DE", ""}) (void)manager.ListedCodeFor(pCode);
    return 0;
}
