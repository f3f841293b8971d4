// SHA-256 of Sha256.h on the posix build: OpenSSL's EVP digest.
#include "platform/Sha256.h"

#include <openssl/evp.h>

namespace platform {

// Owns the OpenSSL digest context; EVP_MD_CTX_free accepts a null context.
struct CSha256::_tagState {
    EVP_MD_CTX* pContext = nullptr;
    ~_tagState() { EVP_MD_CTX_free(pContext); }
};

CSha256::CSha256() : m_pState(new _tagState) {
    m_pState->pContext = EVP_MD_CTX_new();
    // A failed allocation or init drops the state, so the object is failed from the start.
    if (!m_pState->pContext || EVP_DigestInit_ex(m_pState->pContext, EVP_sha256(), nullptr) != 1)
        m_pState.reset();
}

CSha256::~CSha256() = default;

bool CSha256::Update(const void* pData, size_t nCount) {
    if (!m_pState) return false;
    // A zero count skips the call; a failed update drops the state for good.
    if (nCount > 0 && EVP_DigestUpdate(m_pState->pContext, pData, nCount) != 1) m_pState.reset();
    return m_pState != nullptr;
}

std::string CSha256::Finish() {
    if (!m_pState) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    const bool bOk = EVP_DigestFinal_ex(m_pState->pContext, digest, &nDigest) == 1;
    // The state goes whether or not finalising worked, so the object is used up.
    m_pState.reset();
    return bOk ? LowerHexOf(digest, nDigest) : std::string();
}

}  // namespace platform
