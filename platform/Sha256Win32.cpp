// SHA-256 of Sha256.h on Windows: the system's CNG provider (BCrypt), one
// hash object per stream. The algorithm provider is opened once per process
// and shared, as CNG allows.
#include "platform/Sha256.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <climits>

namespace platform {
namespace {

constexpr size_t DIGEST_BYTES = 32;

BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE s_hProvider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) h = nullptr;
        return h;
    }();
    return s_hProvider;
}

}  // namespace

struct CSha256::_tagState {
    BCRYPT_HASH_HANDLE hHash = nullptr;
    ~_tagState() {
        if (hHash) BCryptDestroyHash(hHash);
    }
};

CSha256::CSha256() : m_pState(new _tagState) {
    // The hash object's memory is the provider's own (a null buffer).
    const BCRYPT_ALG_HANDLE hProvider = Provider();
    if (!hProvider || BCryptCreateHash(hProvider, &m_pState->hHash, nullptr, 0, nullptr, 0, 0) < 0)
        m_pState.reset();
}

CSha256::~CSha256() = default;

bool CSha256::Update(const void* pData, size_t nCount) {
    if (!m_pState) return false;
    // BCryptHashData takes at most a ULONG of bytes at once.
    auto* pBytes = static_cast<const unsigned char*>(pData);
    while (nCount > 0) {
        const ULONG nPiece = nCount > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(nCount);
        if (BCryptHashData(m_pState->hHash, const_cast<PUCHAR>(pBytes), nPiece, 0) < 0) {
            m_pState.reset();
            return false;
        }
        pBytes += nPiece;
        nCount -= nPiece;
    }
    return true;
}

std::string CSha256::Finish() {
    if (!m_pState) return {};
    unsigned char digest[DIGEST_BYTES];
    const bool bOk = BCryptFinishHash(m_pState->hHash, digest, sizeof(digest), 0) >= 0;
    m_pState.reset();
    return bOk ? LowerHexOf(digest, sizeof(digest)) : std::string();
}

}  // namespace platform
