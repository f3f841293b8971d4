// The trust check of installer files on both targets. Linux: files signed by
// SignFile with a throwaway CA made at test time. Windows: copies of a test
// program signed with Authenticode at build time (osslsigncode) by a
// throwaway CA of the build, RW_SIGNED_DIR: ca/ holds the CA, <who>.exe the
// program signed by <who>, unsigned.exe the program as built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/TrustCheck.h"
#include "tests/support/TempMachine.h"

namespace fs = std::filesystem;

namespace {

class TrustCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pMachine = new rwtest::CTempMachine();
#ifdef _WIN32
        s_ca = fs::path(RW_SIGNED_DIR) / "ca";
#else
        s_ca = s_pMachine->Root() / "ca";
        const std::string cmd =
            std::string("sh '") + RW_BIN_DIR + "/make-test-ca.sh' '" + s_ca.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
#endif
    }
    static void TearDownTestSuite() { delete s_pMachine; }

    static fs::path MakeFile(const std::string& name, size_t nSize) {
        const fs::path p = s_pMachine->Root() / name;
        std::ofstream out(p, std::ios::binary);
        for (size_t i = 0; i < nSize; ++i) out.put(static_cast<char>(i * 131 + 7));
        return p;
    }
    // A file of the test signed by who (a certificate of the test CA); on
    // Linux an arbitrary payload, on Windows a program.
    static fs::path SignedFile(const std::string& name, const std::string& who) {
        const fs::path p = s_pMachine->Root() / name;
#ifdef _WIN32
        fs::copy_file(fs::path(RW_SIGNED_DIR) / (who + ".exe"), p,
                      fs::copy_options::overwrite_existing);
#else
        MakeFile(name, 5000);
        std::string reason;
        EXPECT_TRUE(platform::SignFile(p.string(), (s_ca / (who + ".key")).string(),
                                       (s_ca / (who + ".pem")).string(), "", &reason))
            << reason;
#endif
        return p;
    }
    static fs::path UnsignedFile(const std::string& name) {
#ifdef _WIN32
        const fs::path p = s_pMachine->Root() / name;
        fs::copy_file(fs::path(RW_SIGNED_DIR) / "unsigned.exe", p,
                      fs::copy_options::overwrite_existing);
        return p;
#else
        return MakeFile(name, 5000);
#endif
    }
    static void AlterOneByte(const fs::path& p) {
        std::fstream io(p, std::ios::in | std::ios::out | std::ios::binary);
        const std::streamoff nAt = static_cast<std::streamoff>(fs::file_size(p) / 3);
        io.seekg(nAt);
        const char c = static_cast<char>(io.get());
        io.seekp(nAt);
        io.put(static_cast<char>(c ^ 0x01));
    }
    static bool Verify(const fs::path& file, std::string* reason = nullptr) {
        return platform::VerifyFileTrust(file.string(), (s_ca / "ca.pem").string(), reason);
    }

    static rwtest::CTempMachine* s_pMachine;
    static fs::path s_ca;
};

rwtest::CTempMachine* TrustCheck::s_pMachine = nullptr;
fs::path TrustCheck::s_ca;

TEST_F(TrustCheck, SignedFileFromTheTrustedRootPasses) {
    const fs::path f = SignedFile("good.exe", "signer");
    std::string reason;
    EXPECT_TRUE(Verify(f, &reason)) << reason;
#ifndef _WIN32
    // An empty payload can be signed and checked too.
    const fs::path e = MakeFile("empty.exe", 0);
    ASSERT_TRUE(platform::SignFile(e.string(), (s_ca / "signer.key").string(),
                                   (s_ca / "signer.pem").string(), "", &reason))
        << reason;
    EXPECT_TRUE(Verify(e, &reason)) << reason;
#endif
}

TEST_F(TrustCheck, EveryDamagedOrForeignFileFails) {
    EXPECT_FALSE(Verify(UnsignedFile("unsigned.exe")));
    EXPECT_FALSE(Verify(s_pMachine->Root() / "missing.exe"));
    EXPECT_FALSE(Verify(MakeFile("tiny.exe", 3)));

    const fs::path altered = SignedFile("altered.exe", "signer");
    AlterOneByte(altered);
    std::string reason;
    EXPECT_FALSE(Verify(altered, &reason));
    EXPECT_FALSE(reason.empty());

    const fs::path truncated = SignedFile("truncated.exe", "signer");
    fs::resize_file(truncated, fs::file_size(truncated) - 1);
    EXPECT_FALSE(Verify(truncated));

    const fs::path chopped = SignedFile("chopped.exe", "signer");
    fs::resize_file(chopped, fs::file_size(chopped) * 4 / 5);  // payload cut, no signature left
    EXPECT_FALSE(Verify(chopped));

    const fs::path server = SignedFile("server.exe", "server");
    EXPECT_FALSE(Verify(server, &reason));
    EXPECT_NE(reason.find("not allowed to sign code"), std::string::npos) << reason;

    EXPECT_FALSE(Verify(SignedFile("rogue.exe", "rogue"))) << "a root nobody trusts";
    EXPECT_FALSE(Verify(SignedFile("selfsigned.exe", "selfsigned")))
        << "a signer that vouches for itself";

    EXPECT_FALSE(platform::VerifyFileTrust(SignedFile("noroots.exe", "signer").string(), ""))
        << "the test root is not in the system store";
}

#ifndef _WIN32
TEST_F(TrustCheck, AForgedTrailerLengthIsRefused) {
    const fs::path f = MakeFile("forged.exe", 100);
    std::ofstream out(f, std::ios::binary | std::ios::app);
    out.write("RWSIGNv1", 8);
    const unsigned char huge[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
    out.write(reinterpret_cast<const char*>(huge), 8);
    out.close();
    EXPECT_FALSE(Verify(f));
}
#endif

}  // namespace
