#pragma once
// SHA-256 of a stream of bytes: OpenSSL's digest on the posix build
// (Sha256Posix.cpp), the system's CNG provider on Windows (Sha256Win32.cpp).
// One object digests one stream; one thread at a time. A failure of the
// digest provider leaves the object failed: Update does nothing more and
// Finish gives an empty text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // Adds bytes to the stream; false once the object has failed.
    bool Update(const void* pData, size_t nCount);
    // The digest of every byte added, as 64 lower-case hex digits; empty when
    // the provider failed. The object is used up afterwards.
    std::string Finish();

    // The digest of one whole text.
    static std::string Of(std::string_view data);

private:
    struct _tagState;
    std::unique_ptr<_tagState> m_pState;  // null once failed or finished
};

// Lower-case hex digits of bytes (a digest's usual text form).
std::string LowerHexOf(const unsigned char* pBytes, size_t nCount);

}  // namespace platform
