/*
 * Checks and makes the trailer-signed files described in TrustCheck.h with OpenSSL. Verification
 * maps the file read-only, decodes the signature length from the trailer, and splits the bytes
 * into content and a DER CMS blob. It then verifies the detached signature over the content
 * against the system roots plus the optional bundle, and demands code-signing usage on every
 * signer. Signing reads the key, the certificate and the optional chain, builds a detached binary
 * CMS over the mapped file, and appends the blob and trailer. The deleter structs give each
 * OpenSSL object a unique_ptr owner, and every failure goes through Fail.
 */
#include "platform/TrustCheck.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr char kMagic[8] = {'R', 'W', 'S', 'I', 'G', 'N', 'v', '1'};
constexpr size_t kTrailerSize = 16;

// Appends the latest OpenSSL error text when there is one, and always clears this thread's error
// queue so a stale error cannot leak into a later report.
bool Fail(std::string* pstrReason, const std::string& strWhy) {
    if (pstrReason != nullptr) {
        *pstrReason = strWhy;
        const unsigned long e = ERR_peek_last_error();
        if (e != 0) {
            char buf[256];
            ERR_error_string_n(e, buf, sizeof(buf));
            *pstrReason += std::string(": ") + buf;
        }
    }
    ERR_clear_error();
    return false;
}

// A read-only mapping of a whole file.
class CMappedFile {
public:
    // Any failure leaves Data() null, but IsOpen() only reports that open succeeded: a directory,
    // an empty file or a failed mmap still count as open with no data, so callers check Data()
    // too.
    explicit CMappedFile(const std::string& strPath) {
        m_nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_nFd < 0) return;
        struct stat st;
        if (fstat(m_nFd, &st) != 0 || !S_ISREG(st.st_mode)) return;
        m_nSize = static_cast<size_t>(st.st_size);
        // mmap rejects a zero length, so an empty file keeps Size() 0 and a null Data().
        if (m_nSize == 0) return;
        void* p = mmap(nullptr, m_nSize, PROT_READ, MAP_PRIVATE, m_nFd, 0);
        if (p != MAP_FAILED) m_pData = static_cast<const unsigned char*>(p);
    }
    ~CMappedFile() {
        // munmap takes a non-const pointer; the mapping itself was made read-only.
        if (m_pData != nullptr) munmap(const_cast<unsigned char*>(m_pData), m_nSize);
        if (m_nFd >= 0) close(m_nFd);
    }
    const unsigned char* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }
    bool IsOpen() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
    size_t m_nSize = 0;
    const unsigned char* m_pData = nullptr;
};

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct StoreFree {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct StackFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

bool HasCodeSigningUsage(X509* pCert) {
    // A certificate without an extended key usage extension is refused rather than treated as
    // unrestricted.
    if ((X509_get_extension_flags(pCert) & EXFLAG_XKUSAGE) == 0) return false;
    if ((X509_get_extended_key_usage(pCert) & XKU_CODE_SIGN) == 0) return false;
    // A key usage extension, when present, must allow signatures.
    if ((X509_get_extension_flags(pCert) & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(pCert) & KU_DIGITAL_SIGNATURE) == 0) {
        return false;
    }
    return true;
}

}  // namespace

bool VerifyFileTrust(const std::string& strHostFile, const std::string& strExtraRootsPem,
                     std::string* pstrReason) {
    CMappedFile file(strHostFile);
    if (!file.IsOpen()) return Fail(pstrReason, "cannot open " + strHostFile);
    if (file.Data() == nullptr || file.Size() < kTrailerSize)
        return Fail(pstrReason, "no signature in " + strHostFile);
    const unsigned char* pTrailer = file.Data() + file.Size() - kTrailerSize;
    if (std::memcmp(pTrailer, kMagic, sizeof(kMagic)) != 0)
        return Fail(pstrReason, "no signature in " + strHostFile);
    uint64_t nSigLen = 0;
    // Little-endian: byte 8 is the lowest. For a 1200-byte signature the bytes read B0 04 00 00 00
    // 00 00 00, and the loop yields 0x04B0 = 1200.
    for (int i = 7; i >= 0; --i) nSigLen = (nSigLen << 8) | pTrailer[8 + i];
    // The subtraction cannot wrap because Size() >= 16 was checked above; the INT_MAX bound is
    // needed because BIO_new_mem_buf takes an int length.
    if (nSigLen == 0 || nSigLen > file.Size() - kTrailerSize || nSigLen > INT_MAX) {
        return Fail(pstrReason, "damaged signature trailer in " + strHostFile);
    }
    // Example: a 10000-byte file with a 1200-byte signature has 10000 - 16 - 1200 = 8784 content
    // bytes, and the signature starts at offset 8784.
    const size_t nContent = file.Size() - kTrailerSize - static_cast<size_t>(nSigLen);
    if (nContent > INT_MAX) return Fail(pstrReason, "file too large to check: " + strHostFile);

    std::unique_ptr<BIO, BioFree> sigBio(
        BIO_new_mem_buf(file.Data() + nContent, static_cast<int>(nSigLen)));
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(sigBio ? d2i_CMS_bio(sigBio.get(), nullptr)
                                                         : nullptr);
    if (!cms) return Fail(pstrReason, "unreadable signature in " + strHostFile);

    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store) return Fail(pstrReason, "out of memory");
    X509_STORE_set_default_paths(store.get());
    // A missing or unreadable bundle is skipped, leaving only the system's roots.
    if (!strExtraRootsPem.empty() && access(strExtraRootsPem.c_str(), R_OK) == 0) {
        if (X509_STORE_load_file(store.get(), strExtraRootsPem.c_str()) != 1) {
            ERR_clear_error();  // an unreadable extra bundle adds nothing
        }
    }
    // The chain is checked for any purpose here; the code-signing usage of
    // the signer is checked below (the S/MIME default would refuse it).
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    std::unique_ptr<BIO, BioFree> content(
        BIO_new_mem_buf(nContent > 0 ? file.Data() : reinterpret_cast<const unsigned char*>(""),
                        static_cast<int>(nContent)));
    if (!content) return Fail(pstrReason, "out of memory");
    // CMS_BINARY stops line-ending translation, so the digest covers the exact bytes; the store
    // checks the signer's chain and its validity now.
    if (CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY) != 1) {
        return Fail(pstrReason, "signature of " + strHostFile + " does not verify");
    }
    // The returned stack is new, but its certificates belong to the CMS, so only the stack is
    // freed.
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    const int nSigners = signers != nullptr ? sk_X509_num(signers) : 0;
    bool bOk = nSigners > 0;
    // The loop stops at the first signer without code-signing usage; an empty signer list fails
    // too.
    for (int i = 0; i < nSigners && bOk; ++i) bOk = HasCodeSigningUsage(sk_X509_value(signers, i));
    sk_X509_free(signers);
    if (!bOk) return Fail(pstrReason, "signer of " + strHostFile + " is not allowed to sign code");
    ERR_clear_error();
    return true;
}

bool SignFile(const std::string& strHostFile, const std::string& strKeyPem,
              const std::string& strCertPem, const std::string& strChainPem,
              std::string* pstrReason) {
    std::unique_ptr<BIO, BioFree> keyBio(BIO_new_file(strKeyPem.c_str(), "r"));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return Fail(pstrReason, "cannot read key " + strKeyPem);
    std::unique_ptr<BIO, BioFree> certBio(BIO_new_file(strCertPem.c_str(), "r"));
    std::unique_ptr<X509, X509Free> cert(
        certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) return Fail(pstrReason, "cannot read certificate " + strCertPem);
    // The stack owns the certificates pushed into it, and StackFree frees them with it.
    std::unique_ptr<STACK_OF(X509), StackFree> chain(sk_X509_new_null());
    if (!strChainPem.empty()) {
        std::unique_ptr<BIO, BioFree> chainBio(BIO_new_file(strChainPem.c_str(), "r"));
        if (!chainBio) return Fail(pstrReason, "cannot read chain " + strChainPem);
        // Reading ends when PEM_read_bio_X509 finds no more certificates; that expected failure
        // leaves an error queued, which is cleared right after.
        while (X509* p = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr))
            sk_X509_push(chain.get(), p);
        ERR_clear_error();
    }

    // The block releases the mapping and its descriptor before the file is reopened for appending.
    std::string strSig;
    {
        CMappedFile file(strHostFile);
        if (!file.IsOpen()) return Fail(pstrReason, "cannot open " + strHostFile);
        if (file.Size() > INT_MAX)
            return Fail(pstrReason, "file too large to sign: " + strHostFile);
        std::unique_ptr<BIO, BioFree> content(BIO_new_mem_buf(
            file.Data() != nullptr ? file.Data() : reinterpret_cast<const unsigned char*>(""),
            static_cast<int>(file.Size())));
        std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
            CMS_sign(cert.get(), key.get(), chain.get(), content.get(), CMS_DETACHED | CMS_BINARY));
        if (!cms) return Fail(pstrReason, "cannot sign " + strHostFile);
        std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
        if (!out || i2d_CMS_bio(out.get(), cms.get()) != 1)
            return Fail(pstrReason, "cannot encode signature");
        char* p = nullptr;
        const long n = BIO_get_mem_data(out.get(), &p);
        // The memory BIO owns its buffer, so the bytes are copied out before the BIO is freed at
        // the block's end.
        strSig.assign(p, static_cast<size_t>(n));
    }
    unsigned char trailer[kTrailerSize];
    std::memcpy(trailer, kMagic, sizeof(kMagic));
    uint64_t nLen = strSig.size();
    // Writes the length low byte first, the inverse of the decoding in VerifyFileTrust.
    for (int i = 0; i < 8; ++i) trailer[8 + i] = static_cast<unsigned char>(nLen >> (8 * i));
    // O_APPEND places the signature and trailer after the signed bytes, which stay unchanged in
    // front.
    const int fd = open(strHostFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Fail(pstrReason, "cannot write " + strHostFile);
    bool bOk = write(fd, strSig.data(), strSig.size()) == static_cast<ssize_t>(strSig.size()) &&
               write(fd, trailer, sizeof(trailer)) == static_cast<ssize_t>(sizeof(trailer));
    // close runs even when a write failed, and its own failure also counts, since a deferred write
    // error can surface there.
    bOk = close(fd) == 0 && bOk;
    if (!bOk) return Fail(pstrReason, "cannot write " + strHostFile);
    return true;
}

}  // namespace platform
