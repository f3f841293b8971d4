// Config.ini of the skin folder, read by the installation context: whatever
// the file holds, the load ends, the folders are filled and no value holds
// a zero character.
#include "context/InstallPublic.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    rwfuzz::WriteScratchFile("machine/drive_c/Setup/skin_anima/Config.ini",
                             rwfuzz::AsText(pData, nSize));
    CInstallPublic ctx;
    RW_FUZZ_CHECK(ctx.LoadConfig(L"C:\\Setup\\"));
    RW_FUZZ_CHECK(!ctx.GetDefaultInstallDir().empty());
    for (const std::wstring& str :
         {ctx.GetDefaultDirName(), ctx.GetDefaultExeName(), ctx.GetLicenseUrl(),
          ctx.GetInstallerName(), ctx.GetNetFrameName(), ctx.GetEditionQuery(),
          ctx.GetRunnerSpec(L"setup.exe")})
        RW_FUZZ_CHECK(str.find(L'\0') == std::wstring::npos);
    RW_FUZZ_CHECK(ctx.GetManifestUrl().find('\0') == std::string::npos);
    (void)ctx.IsNetFrameFlagSet();
    return 0;
}
