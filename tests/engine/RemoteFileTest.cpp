// Header requests, text fetches and the TLS trust of every transfer.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif

#include <cstdio>
#include <filesystem>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/RemoteFile.h"
#include "engine/TransferSettings.h"
#include "platform/Singleton.h"
#include "tests/engine/EngineTestEnv.h"

using namespace enginetest;

namespace {

class RemoteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "content host fixture is not running";
        UseShortLimits();
        TrustTestCa(true);
        m_name = UniqueName();
    }
    void TearDown() override { UseShortLimits(); }

    std::string Source(const std::string& file, const std::string& data) {
        std::string rel = m_name + "/" + file;
        WriteFile(WriteDocFile(rel, 0), data);
        return "/" + rel;
    }
    // The time the context recorded under a bare file name after a header request; the tests read
    // 0 as nothing recorded.
    int64_t TimeOf(const std::string& name) {
        return CSingleton<CInstallPublic>::GetInstance()->GetRemoteFileTime(name);
    }

    std::string m_name;
};

}  // namespace

TEST_F(RemoteFileTest, HeaderRequestGivesSizeAndRecordsTheServersTime) {
    std::string path = Source("Sized.exe", std::string(123457, 's'));
    std::string host = Host().strDocRoot + path;
    // The server reports the file's write time, so setting it fixes the value the header request
    // must record under the name.
    ASSERT_TRUE(CFileUtil::SetFileWriteTime(WinPath(host), 1600000000));
    EXPECT_EQ(QueryRemoteFile(Host().strUrl + path), 123457u);
    EXPECT_EQ(TimeOf("Sized.exe"), 1600000000);
    // Query parts are not part of the name under which the time is kept.
    EXPECT_EQ(QueryRemoteFile(Host().strUrl + path + "?v=2"), 123457u);

    // A missing file gives size 0 and leaves no time under its name.
    EXPECT_EQ(QueryRemoteFile(Host().strUrl + "/" + m_name + "/missing.exe"), 0u);
    EXPECT_EQ(TimeOf("missing.exe"), 0);
}

TEST_F(RemoteFileTest, OnlyASuccessfulAnswerGivesSizeOrTime) {
    struct Case {
        const char* file;
        const char* head;
        unsigned size;
        bool time;
    } cases[] = {
        {"NoLength.exe", R"({"length": false})", 0, true},
        {"NoTime.exe", R"({"last_modified": false})", 5000, false},
        {"Missing.exe", R"({"status": 404, "body": "a page of 31 bytes for nothing"})", 0, false},
        {"Moved.exe", R"({"status": 302, "location": "https://127.0.0.1:1/elsewhere"})", 0, false},
        {"Broken.exe", R"({"status": 500})", 0, false},
    };
    // Each case scripts the HEAD answer for its own file. A missing length still records the time,
    // and a missing time still gives the 5000-byte size. A 404, 302 or 500 gives neither, even
    // with a body or a location to follow.
    for (const Case& c : cases) {
        std::string path = Source(c.file, std::string(5000, 'x'));
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + path + R"(", "head": [)" + c.head + "]}"));
        EXPECT_EQ(QueryRemoteFile(Host().strFaultUrl + path), c.size) << c.file;
        EXPECT_EQ(TimeOf(c.file) != 0, c.time) << c.file;
    }
}

TEST_F(RemoteFileTest, FetchTextGivesOnlyAWholeSuccessfulBody) {
    std::string text = "[free]\nDownLoadUrl=https://example.invalid/manual\n";
    std::string path = Source("text.ini", text);
    // A plain fetch returns the text byte for byte; a 404 or a refused connection gives the empty
    // string.
    EXPECT_EQ(FetchText(Host().strUrl + path), text);
    EXPECT_EQ(FetchText(Host().strUrl + "/" + m_name + "/missing.ini"), "");
    EXPECT_EQ(FetchText(LoopbackUrl(ClosedPort()) + "/x.ini"), "");

    struct Case {
        const char* file;
        std::string get;
        std::string expected;
    } cases[] = {
        {"redirect.ini", R"({"status": 302, "location": ")" + Host().strUrl + path + R"("})", text},
        {"cut.ini", R"({"drop_after": 10})", ""},
        {"error.ini", R"({"status": 500, "body": "[free]\nDownLoadUrl=https://wrong\n"})", ""},
    };
    // The fault server answers GET as scripted. A redirect to the real copy is followed. A
    // connection dropped after 10 bytes, or a 500 carrying text that looks right, both give the
    // empty string.
    for (const Case& c : cases) {
        std::string fault = Source(c.file, text);
        ASSERT_TRUE(ScriptFault(R"({"path": ")" + fault + R"(", "get": [)" + c.get + "]}"));
        EXPECT_EQ(FetchText(Host().strFaultUrl + fault), c.expected) << c.file;
    }

    // One byte over FETCH_TEXT_LIMIT is enough for the whole body to be refused.
    std::string huge = Source("huge.ini", std::string(FETCH_TEXT_LIMIT + 1, 'h'));
    EXPECT_EQ(FetchText(Host().strUrl + huge), "");
}

TEST_F(RemoteFileTest, UntrustedOrMisnamedCertificateIsRefused) {
    std::string text = "body";
    std::string path = Source("tls.ini", text);
    // Each port's certificate fails either on its name or on its CA, and each refuses both the
    // header request and the fetch.
    for (int port : {Host().nWrongNamePort, Host().nUntrustedPort}) {
        std::string url = LoopbackUrl(port) + path;
        EXPECT_EQ(QueryRemoteFile(url), 0u) << port;
        EXPECT_EQ(FetchText(url), "") << port;
    }
}

// The skin's trust file and the system's hashed root folder are the posix
// back end's; on Windows a root is trusted by being in the system's store.
#ifndef _WIN32
TEST_F(RemoteFileTest, TheSkinsTrustFileIsWhatMakesTheTestCaTrusted) {
    std::string text = "body";
    std::string path = Source("tls.ini", text);
    // Without the skin's trust file the test CA is a stranger.
    TrustTestCa(false);
    EXPECT_EQ(FetchText(Host().strUrl + path), "");
    // Trusting the test CA again makes the same URL give its text, so the refusal above came from
    // the trust setting alone.
    TrustTestCa(true);
    EXPECT_EQ(FetchText(Host().strUrl + path), text);
}

TEST_F(RemoteFileTest, SystemRootsStayTrustedBesideTheSkinsFile) {
    // A hashed certificate folder standing in for the system's store holds
    // the second CA; the skin's file holds the test CA. Both must count.
    std::string store = Machine().strRoot + "/store-" + m_name;
    std::filesystem::create_directories(store);
    FILE* in = std::fopen(Host().strOtherCa.c_str(), "r");
    ASSERT_NE(in, nullptr);
    X509* cert = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    ASSERT_NE(cert, nullptr);
    char hashed[32];
    // A hashed certificate folder finds a CA by file name: eight hex digits of the subject name
    // hash followed by ".0".
    std::snprintf(hashed, sizeof(hashed), "%08lx.0", X509_subject_name_hash(cert));
    X509_free(cert);
    std::filesystem::copy_file(Host().strOtherCa, store + "/" + hashed);

    _tagTransferLimits limits = GetTransferLimits();
    limits.strSystemCaPath = store;
    SetTransferLimits(limits);
    std::string path = Source("both.ini", "both");
    // The untrusted port now verifies through the folder's CA and the usual host through the
    // skin's file. The wrong-name port is still refused, so a trusted root does not excuse a wrong
    // name.
    EXPECT_EQ(FetchText(LoopbackUrl(Host().nUntrustedPort) + path), "both");
    EXPECT_EQ(FetchText(Host().strUrl + path), "both");
    EXPECT_EQ(FetchText(LoopbackUrl(Host().nWrongNamePort) + path), "");
}
#endif
