/*
 * Checks CSha256 against known digests, computed once through the one-shot Of and again through
 * many Update calls, and checks that Finish ends a digest for good. The second pass must give the
 * same result as the first, so buffering across the 64-byte block boundaries is exercised without
 * needing extra vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Sha256.h"

namespace {

struct _tagVector {
    std::string strInput;
    const char* szDigest;
};

// Published test vectors: empty, one block, two blocks, and a long input that
// crosses many blocks.
const _tagVector VECTORS[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace

TEST(Sha256, KnownDigestsWholeAndInUnevenPieces) {
    for (const _tagVector& v : VECTORS) {
        EXPECT_EQ(platform::CSha256::Of(v.strInput), v.szDigest) << v.strInput.size() << " bytes";
        // Pieces that straddle the 64-byte blocks, and empty pieces between.
        platform::CSha256 digest;
        size_t nAt = 0;
        // Piece sizes grow as 1, 4, 13, 40, 121, 364 and so on, so they land at varying offsets
        // within a 64-byte block. The last piece is cut by min to what remains: for "abc", the
        // pieces are 1 byte, then 4 clipped to 2.
        for (size_t nPiece = 1; nAt < v.strInput.size(); nPiece = nPiece * 3 + 1) {
            const size_t n = std::min(nPiece, v.strInput.size() - nAt);
            ASSERT_TRUE(digest.Update(v.strInput.data() + nAt, n));
            // A zero-length Update must succeed and leave the digest unchanged; the pointer given
            // is still a valid one.
            ASSERT_TRUE(digest.Update(v.strInput.data() + nAt, 0));
            nAt += n;
        }
        EXPECT_EQ(digest.Finish(), v.szDigest) << v.strInput.size() << " bytes in pieces";
    }
}

// After Finish, further input is refused with false, and a second Finish returns an empty string,
// not a digest.
TEST(Sha256, AFinishedDigestTakesNoMoreBytes) {
    platform::CSha256 digest;
    ASSERT_TRUE(digest.Update("abc", 3));
    EXPECT_EQ(digest.Finish(), VECTORS[1].szDigest);
    EXPECT_FALSE(digest.Update("abc", 3));
    EXPECT_EQ(digest.Finish(), "");
}
