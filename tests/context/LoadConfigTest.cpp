// LoadConfig on real files of a drive of the test's own: the shipped Config.ini, the
// deployment settings, and files that are missing, empty, binary, UTF-16 or
// far larger than the reader's buffer.
#include <filesystem>
#include <random>

#include "context/InstallPublic.h"
#include "tests/context/ContextFixture.h"
#include "tests/support/HostFile.h"

namespace {

class LoadConfigTest : public CContextFixture {
protected:
    // The program's folder as the program sees it, and its skin folder's
    // Config.ini on the host.
    std::wstring ExeFolder() const { return Drive() + L"\\Setup\\"; }
    // This is the host-side path of the file that the program sees as
    // Drive()\Setup\skin_anima\Config.ini, the path checked by ShippedConfigGivesEveryValue.
    std::string ConfigFile() const { return DriveC() + "/Setup/skin_anima/Config.ini"; }
};

std::string ShippedConfig() {
    // This reads the Config.ini from the source tree, so the test checks the file that ships
    // rather than a copy.
    return rwtest::ReadHostFile(rwtest::HostFsPath(RW_SOURCE_DIR "/skin_anima/Config.ini"));
}

// Each UTF-16 code unit is written low byte first. For u"A" with bBom the bytes are FF FE 41 00;
// without it, just 41 00.
std::string Utf16Le(const std::u16string& strText, bool bBom) {
    std::string strBytes = bBom ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : strText) {
        strBytes.push_back(static_cast<char>(c & 0xFF));
        strBytes.push_back(static_cast<char>(c >> 8));
    }
    return strBytes;
}

}  // namespace

TEST_F(LoadConfigTest, ShippedConfigGivesEveryValue) {
    WriteHostFile(ConfigFile(), ShippedConfig());
    CInstallPublic ctx;
    // LoadConfig is given the program folder and looks below it in skin_anima.
    EXPECT_TRUE(ctx.LoadConfig(ExeFolder()));
    EXPECT_EQ(ctx.GetConfigPath(), Drive() + L"\\Setup\\skin_anima\\Config.ini");
    EXPECT_EQ(ctx.GetDefaultDirName(), L"\\Corvanta Reelwright");
    EXPECT_EQ(ctx.GetDefaultExeName(), L"Corvanta Reelwright.exe");
    // The shipped values are checked by their shape (prefix, '?', non-empty) rather than their
    // exact text, so editing the shipped file does not break these checks.
    EXPECT_EQ(ctx.GetLicenseUrl().rfind(L"https://", 0), 0u);
    EXPECT_NE(ctx.GetLicenseUrl().find(L'?'), std::wstring::npos);
    EXPECT_FALSE(ctx.GetInstallerName().empty());
    EXPECT_FALSE(ctx.GetNetFrameName().empty());
    EXPECT_FALSE(ctx.IsNetFrameFlagSet());
    EXPECT_EQ(ctx.GetEditionQuery(), L"&cv_edition=free");
    EXPECT_EQ(ctx.GetVersionQuery().rfind(L"&cv_ver=", 0), 0u);
    EXPECT_EQ(ctx.GetLangQuery().rfind(L"&cv_lang=", 0), 0u);
    // The product installer runs through the product runner, the framework
    // installer through the chainer; the last entry of the section arrived.
    EXPECT_EQ(ctx.GetRunnerSpec(L"anything.exe").rfind(L"CConfigOLInteract,", 0), 0u);
    EXPECT_EQ(ctx.GetRunnerSpec(L"ndp462-web.exe").rfind(L"CCInnosetupOLInteract,", 0), 0u);

    const std::string strManifestPath = "/app_config/rw/rw-update-checking.ini";
    const std::string strUrl = ctx.GetManifestUrl();
    EXPECT_EQ(strUrl.rfind("https://", 0), 0u);
    // The ASSERT stops the test before substr could be handed a start past the end of a too-short
    // string.
    ASSERT_GE(strUrl.size(), strManifestPath.size());
    EXPECT_EQ(strUrl.substr(strUrl.size() - strManifestPath.size()), strManifestPath);
    for (const wchar_t* pLang : {L"en", L"ja", L"de"})
        EXPECT_FALSE(ctx.GetPrivacyHost(pLang).empty());
    // The shipped file names no trust file. LoadConfig also fills both Program Files values, to
    // the same folder.
    EXPECT_EQ(ctx.GetTrustFile(), L"");
    EXPECT_EQ(ctx.GetInstallDir(), L"C:\\Program Files");
    EXPECT_EQ(ctx.GetDefaultInstallDir(), L"C:\\Program Files");
}

TEST_F(LoadConfigTest, SettingsGivePrivacyPagesAndTrustFile) {
    // privacy_host appears twice and the test expects the first value, so for this key the first
    // copy wins. The quotes around the trust file name are gone by the time it is resolved.
    WriteHostFile(ConfigFile(),
                  "[Settings]\n"
                  "manifest_url=https://127.0.0.1:8443/app_config/rw/rw-update-checking.ini\n"
                  "privacy_host_ja=jp.example\nprivacy_host_de=de.example\n"
                  "privacy_host=www.example\ntrust_file=\"test-ca.pem\"\n"
                  "privacy_host=second.example\n");
    // The trust file has to exist on disk to be offered, as MissingTrustFileIsNotOffered shows.
    WriteHostFile(DriveC() + "/Setup/skin_anima/test-ca.pem", "-----BEGIN CERTIFICATE-----\n");
    CInstallPublic ctx;
    ctx.LoadConfig(ExeFolder());
    EXPECT_EQ(ctx.GetManifestUrl(), "https://127.0.0.1:8443/app_config/rw/rw-update-checking.ini");
    // The page address is made of https, the host, a page name, and a cv_lang query. German uses
    // its own page name. Languages without a privacy_host_<lang> key, such as zh_CN, fall back to
    // privacy_host.
    EXPECT_EQ(ctx.GetPrivacyPageUrl(L"ja"), L"https://jp.example/privacy.html?cv_lang=");
    EXPECT_EQ(ctx.GetPrivacyPageUrl(L"de"),
              L"https://de.example/datenschutzerklaerung.html?cv_lang=");
    EXPECT_EQ(ctx.GetPrivacyPageUrl(L"en"), L"https://www.example/privacy.html?cv_lang=");
    EXPECT_EQ(ctx.GetPrivacyPageUrl(L"zh_CN"), L"https://www.example/privacy.html?cv_lang=");
    // The trust file is resolved inside the skin folder, next to Config.ini.
    EXPECT_EQ(ctx.GetTrustFile(), Drive() + L"\\Setup\\skin_anima\\test-ca.pem");
    // The settings are not runner entries.
    EXPECT_EQ(ctx.GetRunnerSpec(L"manifest_url"), L"");
}

TEST_F(LoadConfigTest, MissingTrustFileIsNotOffered) {
    WriteHostFile(ConfigFile(), "[Settings]\ntrust_file=absent.pem\n");
    CInstallPublic ctx;
    ctx.LoadConfig(ExeFolder());
    EXPECT_EQ(ctx.GetTrustFile(), L"");
    // No privacy_host key is present, so even the fallback page is empty.
    EXPECT_EQ(ctx.GetPrivacyPageUrl(L"en"), L"");
}

TEST_F(LoadConfigTest, Utf16FileWithByteOrderMarkIsRead) {
    WriteHostFile(ConfigFile(),
                  Utf16Le(u"[Config]\r\ninstall_software_defaultexe_name=Reelwright \u30a8.exe\r\n"
                          u"exe=CConfigOLInteract,\u30ea\u30fc\u30eb\r\n",
                          true));
    CInstallPublic ctx;
    ctx.LoadConfig(ExeFolder());
    EXPECT_EQ(ctx.GetDefaultExeName(), L"Reelwright \u30a8.exe");
    // "x" has no entry of its own, so the lookup falls back to the exe entry.
    EXPECT_EQ(ctx.GetRunnerSpec(L"x"), L"CConfigOLInteract,\u30ea\u30fc\u30eb");
}

TEST_F(LoadConfigTest, SectionBeyondTheBufferIsCut) {
    // Entries that fit the 1024-character buffer arrive; later ones are lost.
    std::string strFile = "[Config]\nexe=first\n";
    // The section comes to about 2500 characters with their zeros: "exe=first" takes 10,
    // key0..key9 take 11 each, key10..key99 take 12 each, and key100..key199 take 13 each. That is
    // far past 1024.
    for (int i = 0; i < 200; ++i) strFile += "key" + std::to_string(i) + "=value\n";
    strFile += "install_software_defaultexe_name=late.exe\n";
    WriteHostFile(ConfigFile(), strFile);
    CInstallPublic ctx;
    ctx.LoadConfig(ExeFolder());
    EXPECT_EQ(ctx.GetRunnerSpec(L"key0"), L"value");
    // The entry key199 did not arrive, so the lookup falls back to "exe".
    EXPECT_EQ(ctx.GetRunnerSpec(L"key199"), L"first");
    EXPECT_EQ(ctx.GetDefaultExeName(), L"");
}

// An entry that straddles the end of the section buffer is refused whole,
// never stored cut; the entries before it arrive.
TEST_F(LoadConfigTest, EntriesAreReadWholeOrNotAtAll) {
    const std::string strAddress = "https://www.corvanta.com/eula.html?product=reelwright";
    const std::string strManifest = "https://127.0.0.1:8443/app_config/rw/rw-update-checking.ini";
    struct {
        const char* pName;
        std::string strBytes;
        const wchar_t* pLicense;
        std::string strManifest;
    } cases[] = {
        {"the buffer filled to its size minus one, then one more entry",
         "[Config]\nk=" + std::string(1020, 'v') + "\nlicense_link_http=" + strAddress + "\n", L"",
         ""},
        {"licence address across the end of the buffer",
         "[Config]\nk=" + std::string(990, 'v') + "\nlicense_link_http=" + strAddress + "\n", L"",
         ""},
        {"licence address just fitting",
         "[Config]\nk=" + std::string(1020 - 19 - strAddress.size(), 'v') +
             "\nlicense_link_http=" + strAddress + "\n",
         L"https://www.corvanta.com/eula.html?product=reelwright", ""},
        {"manifest address across the end of the settings buffer",
         "[Settings]\nk=" + std::string(8170, 'v') + "\nmanifest_url=" + strManifest + "\n", L"",
         ""},
        {"manifest address after a long setting",
         "[Settings]\nk=" + std::string(8000, 'v') + "\nmanifest_url=" + strManifest + "\n", L"",
         strManifest},
    };
    for (const auto& c : cases) {
        WriteHostFile(ConfigFile(), c.strBytes);
        CInstallPublic ctx;
        // Refusing a cut entry does not make LoadConfig fail.
        EXPECT_TRUE(ctx.LoadConfig(ExeFolder())) << c.pName;
        EXPECT_EQ(ctx.GetLicenseUrl(), c.pLicense) << c.pName;
        EXPECT_EQ(ctx.GetManifestUrl(), c.strManifest) << c.pName;
    }
}

TEST_F(LoadConfigTest, BadFilesLeaveTheFieldsEmpty) {
    // The fixed seed gives the same random bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string strBinary(64 * 1024, '\0');
    for (char& c : strBinary) c = static_cast<char>(rng());
    // A single key of 3 * 512 * 1024 = 1,572,864 characters, longer than either buffer.
    std::string strHuge = "[Config]\n" + std::string(3 * 512 * 1024, 'k') + "=v\n";
    std::string strHugeNoSection(512 * 1024, '\n');

    struct {
        const char* pName;
        std::string strBytes;
        bool bWrite;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"binary", strBinary, true},
        {"binary after the section", "[Config]\n" + strBinary, true},
        {"UTF-16 byte-order mark only", "\xFF\xFE", true},
        {"UTF-16 odd length", Utf16Le(u"[Config]\r\nexe", true) + "x", true},
        {"huge entry", strHuge, true},
        {"huge file without section", strHugeNoSection, true},
        {"section header only", "[Config]", true},
        {"folder instead of file", "", false},
    };
    for (const auto& c : cases) {
        // The whole Setup folder is removed first, so a file or folder from the previous case
        // cannot remain; the "missing" case depends on this.
        std::filesystem::remove_all(rwtest::HostFsPath(DriveC() + "/Setup"));
        if (c.bWrite) WriteHostFile(ConfigFile(), c.strBytes);
        // For this case, Config.ini's own path is created as a directory, so the reader finds a
        // folder where it expects the file.
        if (std::string(c.pName) == "folder instead of file")
            std::filesystem::create_directories(rwtest::HostFsPath(ConfigFile()));

        CInstallPublic ctx;
        // LoadConfig reports success even when the file is missing, unreadable or refused.
        EXPECT_TRUE(ctx.LoadConfig(ExeFolder())) << c.pName;
        EXPECT_EQ(ctx.GetDefaultExeName(), L"") << c.pName;
        EXPECT_EQ(ctx.GetManifestUrl(), "") << c.pName;
        EXPECT_FALSE(ctx.IsNetFrameFlagSet()) << c.pName;
        // The folders are filled whatever the file held.
        EXPECT_FALSE(ctx.GetDefaultInstallDir().empty()) << c.pName;
    }
}
