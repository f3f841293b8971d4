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
        s_ca = s_pMachine->Root() / "ca";
        const std::string cmd =
            std::string("sh '") + RW_BIN_DIR + "/make-test-ca.sh' '" + s_ca.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() { delete s_pMachine; }

    static fs::path MakeFile(const std::string& name, size_t nSize) {
        const fs::path p = s_pMachine->Root() / name;
        std::ofstream out(p, std::ios::binary);
        for (size_t i = 0; i < nSize; ++i) out.put(static_cast<char>(i * 131 + 7));
        return p;
    }
    static bool Sign(const fs::path& file, const std::string& who) {
        std::string reason;
        const bool ok = platform::SignFile(file.string(), (s_ca / (who + ".key")).string(),
                                           (s_ca / (who + ".pem")).string(), "", &reason);
        EXPECT_TRUE(ok) << reason;
        return ok;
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
    const fs::path f = MakeFile("good.exe", 100000);
    ASSERT_TRUE(Sign(f, "signer"));
    std::string reason;
    EXPECT_TRUE(Verify(f, &reason)) << reason;
    // An empty payload can be signed and checked too.
    const fs::path e = MakeFile("empty.exe", 0);
    ASSERT_TRUE(Sign(e, "signer"));
    EXPECT_TRUE(Verify(e, &reason)) << reason;
}

TEST_F(TrustCheck, EveryDamagedOrForeignFileFails) {
    const fs::path unsigned_ = MakeFile("unsigned.exe", 5000);
    EXPECT_FALSE(Verify(unsigned_));
    EXPECT_FALSE(Verify(s_pMachine->Root() / "missing.exe"));
    EXPECT_FALSE(Verify(MakeFile("tiny.exe", 3)));

    const fs::path altered = MakeFile("altered.exe", 5000);
    ASSERT_TRUE(Sign(altered, "signer"));
    {
        std::fstream io(altered, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(1234);
        io.put('X');
    }
    std::string reason;
    EXPECT_FALSE(Verify(altered, &reason));
    EXPECT_FALSE(reason.empty());

    const fs::path truncated = MakeFile("truncated.exe", 5000);
    ASSERT_TRUE(Sign(truncated, "signer"));
    fs::resize_file(truncated, fs::file_size(truncated) - 1);
    EXPECT_FALSE(Verify(truncated));

    const fs::path chopped = MakeFile("chopped.exe", 5000);
    ASSERT_TRUE(Sign(chopped, "signer"));
    fs::resize_file(chopped, 4000);  // payload cut, no trailer left
    EXPECT_FALSE(Verify(chopped));

    const fs::path server = MakeFile("server.exe", 5000);
    ASSERT_TRUE(Sign(server, "server"));
    EXPECT_FALSE(Verify(server, &reason));
    EXPECT_NE(reason.find("not allowed to sign code"), std::string::npos) << reason;

    const fs::path rogue = MakeFile("rogue.exe", 5000);
    ASSERT_TRUE(Sign(rogue, "rogue"));
    EXPECT_FALSE(Verify(rogue)) << "a root nobody trusts";

    const fs::path self = MakeFile("selfsigned.exe", 5000);
    ASSERT_TRUE(Sign(self, "selfsigned"));
    EXPECT_FALSE(Verify(self)) << "a signer that vouches for itself";

    const fs::path good = MakeFile("noroots.exe", 5000);
    ASSERT_TRUE(Sign(good, "signer"));
    EXPECT_FALSE(platform::VerifyFileTrust(good.string(), ""))
        << "the test root is not in the system store";
}

TEST_F(TrustCheck, AForgedTrailerLengthIsRefused) {
    const fs::path f = MakeFile("forged.exe", 100);
    std::ofstream out(f, std::ios::binary | std::ios::app);
    out.write("RWSIGNv1", 8);
    const unsigned char huge[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
    out.write(reinterpret_cast<const char*>(huge), 8);
    out.close();
    EXPECT_FALSE(Verify(f));
}

}  // namespace
