// The context record: initial values, accessors with rules of their own, and
// the [Config] entry rules applied to a section as the profile reader
// returns it.
#include <string>
#include <vector>

#include "context/InstallPublic.h"
#include "tests/context/ContextFixture.h"

namespace {

// The fixture adds nothing of its own, so each test here only gets whatever CContextFixture
// prepares.
class InstallPublicTest : public CContextFixture {};

// A section buffer: each entry ended by a zero, the list by another zero.
std::wstring SectionOf(const std::vector<std::wstring>& vecEntries) {
    // This builds the list the profile reader returns. For {"a=1", "b"} the buffer is a=1, zero,
    // b, zero, zero: seven characters in all.
    std::wstring strBuffer;
    for (const std::wstring& e : vecEntries) strBuffer += e + L'\0';
    // The extra zero closes the list. An empty vector yields a buffer holding just that one zero.
    return strBuffer + L'\0';
}

void Apply(CInstallPublic& ctx, const std::vector<std::wstring>& vecEntries) {
    std::wstring strBuffer = SectionOf(vecEntries);
    // The length passed is size(), which counts both closing zeros because they were appended as
    // characters. SectionWalkStopsAtTheGivenLength passes a shorter length instead.
    ctx.ApplyConfigSection(strBuffer.data(), strBuffer.size());
}

}  // namespace

TEST_F(InstallPublicTest, FreshContextHasItsInitialValues) {
    CInstallPublic ctx;
    EXPECT_EQ(ctx.GetResult(), 0);
    EXPECT_EQ(ctx.GetStage(), 1);
    EXPECT_EQ(ctx.GetWindowOrigin().x, 0);
    EXPECT_EQ(ctx.GetWindowOrigin().y, 0);
    EXPECT_EQ(ctx.GetLanguage(), L"en");
    EXPECT_FALSE(ctx.GetAgreeImprove());
    // The install folder starts out filled while the default install folder starts empty; nothing
    // here sets either.
    EXPECT_EQ(ctx.GetInstallDir(), L"C:\\Program Files(x86)");
    EXPECT_EQ(ctx.GetDefaultInstallDir(), L"");
    EXPECT_EQ(ctx.GetManualDownloadUrl(), L"");
    EXPECT_EQ(ctx.GetDefaultExeName(), L"");
    EXPECT_EQ(ctx.GetEditionQuery(), L"");
    // GetManifestUrl returns a narrow string, so it is compared with a narrow literal.
    EXPECT_EQ(ctx.GetManifestUrl(), "");
    EXPECT_EQ(ctx.GetTrustFile(), L"");
    EXPECT_FALSE(ctx.IsNetFrameFlagSet());
    // With no [Config] entry there is no "exe" fallback either, so every runner lookup is empty.
    EXPECT_EQ(ctx.GetRunnerSpec(L"setup.exe"), L"");
}

TEST_F(InstallPublicTest, AccessorsKeepWhatIsSet) {
    CInstallPublic ctx;
    ctx.SetResult(2);
    ctx.SetStage(3);
    // A negative x is stored as given, not clamped to zero.
    ctx.SetWindowOrigin({-40, 120});
    ctx.SetInstallDir(L"D:\\Apps\\Corvanta Reelwright");
    ctx.SetLanguage(L"ja");
    ctx.SetAgreeImprove(true);
    ctx.SetManualDownloadUrl(L"https://host/manual");
    EXPECT_EQ(ctx.GetResult(), 2);
    EXPECT_EQ(ctx.GetStage(), 3);
    EXPECT_EQ(ctx.GetWindowOrigin().x, -40);
    EXPECT_EQ(ctx.GetWindowOrigin().y, 120);
    EXPECT_EQ(ctx.GetInstallDir(), L"D:\\Apps\\Corvanta Reelwright");
    EXPECT_EQ(ctx.GetLanguage(), L"ja");
    EXPECT_TRUE(ctx.GetAgreeImprove());
    EXPECT_EQ(ctx.GetManualDownloadUrl(), L"https://host/manual");
}

TEST_F(InstallPublicTest, RemoteFileTimeByNarrowAndWideName) {
    CInstallPublic ctx;
    // A name that was never set reads as 0.
    EXPECT_EQ(ctx.GetRemoteFileTime(std::string("setup.exe")), 0);
    ctx.SetRemoteFileTime("setup.exe", 1700000000);
    ctx.SetRemoteFileTime("Größe.exe", 42);
    // Setting the same name again replaces its value rather than adding a second entry.
    ctx.SetRemoteFileTime("setup.exe", 1700000001);
    EXPECT_EQ(ctx.GetRemoteFileTime(std::string("setup.exe")), 1700000001);
    // Names are stored narrow but can be looked up wide; the non-ASCII name on the next line must
    // match across both forms too.
    EXPECT_EQ(ctx.GetRemoteFileTime(std::wstring(L"setup.exe")), 1700000001);
    EXPECT_EQ(ctx.GetRemoteFileTime(std::wstring(L"Größe.exe")), 42);
    // Lookup is case-sensitive, so the upper-case name reads 0.
    EXPECT_EQ(ctx.GetRemoteFileTime(std::wstring(L"SETUP.EXE")), 0);
}

// The flag is set only when the value reads as the integer 1. Leading blanks and a plus sign are
// skipped and trailing text ends the number, so "1x" counts. Values far beyond the int range must
// not read as 1.
TEST_F(InstallPublicTest, NetFrameFlagReadsLikeTheRuntimeInteger) {
    struct {
        const wchar_t* pValue;
        bool bSet;
    } cases[] = {
        {L"1", true},           {L"01", true},
        {L"1x", true},          {L" \t1", true},
        {L"+1", true},          {L"", false},
        {L"0", false},          {L"2", false},
        {L"yes", false},        {L"-1", false},
        {L"x1", false},         {L"11", false},
        {L"4294967297", false}, {L"99999999999999999999999999999999999999", false},
    };
    // A fresh context per case keeps a flag set by one case from carrying into the next.
    for (const auto& c : cases) {
        CInstallPublic ctx;
        Apply(ctx, {std::wstring(L"install_netframe=") + c.pValue});
        EXPECT_EQ(ctx.IsNetFrameFlagSet(), c.bSet) << "value '" << c.pValue << "'";
    }
}

TEST_F(InstallPublicTest, ConfigEntriesFillFieldsAndRunnerTable) {
    CInstallPublic ctx;
    // Recognised keys overwrite, so their last copy wins; other keys keep their first value. Only
    // the first '=' splits, so a=b=c gives key a with value b=c. Key matching is case-sensitive,
    // and entries with an empty key or no '=' are dropped.
    Apply(ctx, {
                   L"install_software_defaultdir_name=\\Corvanta Reelwright",
                   L"install_software_defaultexe_name=Corvanta Reelwright.exe",
                   L"license_link_http=https://first/eula?p=1",
                   L"license_link_http=https://second/eula?p=2",  // recognised: last wins
                   L"insatll_software_name=RwSetup",
                   L"install_netframe_name=ndp462",
                   L"&cv_edition=free",
                   L"&cv_ver=1.2.3",
                   L"&cv_lang=",
                   L"exe=X,Y",
                   L"a=b=c",
                   L"a=second",  // unrecognised: first wins
                   L"License_Link_Http=https://capital",
                   L"=no key",
                   L"no equals sign",
               });
    EXPECT_EQ(ctx.GetDefaultDirName(), L"\\Corvanta Reelwright");
    EXPECT_EQ(ctx.GetDefaultExeName(), L"Corvanta Reelwright.exe");
    EXPECT_EQ(ctx.GetLicenseUrl(), L"https://second/eula?p=2");
    EXPECT_EQ(ctx.GetInstallerName(), L"RwSetup");
    EXPECT_EQ(ctx.GetNetFrameName(), L"ndp462");
    // For the &cv_ entries the getters return the whole entry, key and '=' included, even when the
    // value is empty.
    EXPECT_EQ(ctx.GetEditionQuery(), L"&cv_edition=free");
    EXPECT_EQ(ctx.GetVersionQuery(), L"&cv_ver=1.2.3");
    EXPECT_EQ(ctx.GetLangQuery(), L"&cv_lang=");
    EXPECT_EQ(ctx.GetRunnerSpec(L"exe"), L"X,Y");
    EXPECT_EQ(ctx.GetRunnerSpec(L"a"), L"b=c");
    EXPECT_EQ(ctx.GetRunnerSpec(L"License_Link_Http"), L"https://capital");
    // Keys are exact: another case falls back to "exe".
    EXPECT_EQ(ctx.GetRunnerSpec(L"A"), L"X,Y");
    // A name with no entry of its own falls back to the "exe" entry, and so does the empty name
    // below.
    EXPECT_EQ(ctx.GetRunnerSpec(L"missing.exe"), L"X,Y");
    EXPECT_EQ(ctx.GetRunnerSpec(L""), L"X,Y");
}

TEST_F(InstallPublicTest, RunnerSpecWithoutExeEntryIsEmpty) {
    CInstallPublic ctx;
    // Only the part after the first '=' is kept; the comma stays inside the value.
    Apply(ctx, {L"ndp.exe=CCInnosetupOLInteract,.NET"});
    EXPECT_EQ(ctx.GetRunnerSpec(L"ndp.exe"), L"CCInnosetupOLInteract,.NET");
    EXPECT_EQ(ctx.GetRunnerSpec(L"setup.exe"), L"");
}

TEST_F(InstallPublicTest, SectionWalkStopsAtTheGivenLength) {
    // A buffer filled to its end without the closing zeros is walked no
    // further than its length; the cut entry still counts.
    CInstallPublic ctx;
    std::wstring strBuffer = L"exe=A";
    strBuffer += L'\0';
    strBuffer += L"k=vvvv";
    // The buffer holds 12 characters: "exe=A", a zero, then "k=vvvv". A length of 10 ends the walk
    // after "k=vv".
    ctx.ApplyConfigSection(strBuffer.data(), strBuffer.size() - 2);
    EXPECT_EQ(ctx.GetRunnerSpec(L"exe"), L"A");
    EXPECT_EQ(ctx.GetRunnerSpec(L"k"), L"vv");
}
