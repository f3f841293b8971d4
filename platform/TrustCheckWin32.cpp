// The trust check on Windows: Authenticode. WinVerifyTrust checks that the
// file carries a signature and that its digest matches; the signer's chain
// is then checked here, because a system's WinVerifyTrust may accept a
// signer that no trusted root vouches for (Wine's does): the chain must be
// built for the code-signing usage with a clean status, and pass the
// Authenticode chain policy. See TrustCheck.h for the contract.
#include "platform/TrustCheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/Utf8.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>
// These need <windows.h> first.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace platform {
namespace {

bool Fail(std::string* pstrReason, const std::string& strWhy) {
    if (pstrReason != nullptr) *pstrReason = strWhy;
    return false;
}

std::string Hex(uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(n));
    return buf;
}

struct StoreClose {
    void operator()(void* h) const { CertCloseStore(static_cast<HCERTSTORE>(h), 0); }
};
struct MsgClose {
    void operator()(void* h) const { CryptMsgClose(static_cast<HCRYPTMSG>(h)); }
};
struct CertFree {
    void operator()(const CERT_CONTEXT* p) const { CertFreeCertificateContext(p); }
};
struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* p) const { CertFreeCertificateChain(p); }
};
using UniqueStore = std::unique_ptr<void, StoreClose>;
using UniqueCert = std::unique_ptr<const CERT_CONTEXT, CertFree>;

// The certificates of a PEM bundle, as DER blobs; missing or unreadable
// files give none.
std::vector<std::vector<BYTE>> ReadPemCertificates(const std::string& strPemFile) {
    std::vector<std::vector<BYTE>> vecOut;
    if (strPemFile.empty()) return vecOut;
    // A name that is not UTF-8 names no file: no extra roots, so nothing more
    // is trusted.
    const std::wstring strWidePem = FromUtf8(strPemFile);
    if (strWidePem.empty() || strWidePem.find(L'\0') != std::wstring::npos) return vecOut;
    HANDLE h = CreateFileW(strWidePem.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return vecOut;
    std::string strText;
    char buf[4096];
    DWORD nRead = 0;
    while (strText.size() < (1u << 22) && ReadFile(h, buf, sizeof(buf), &nRead, nullptr) &&
           nRead > 0) {
        strText.append(buf, nRead);
    }
    CloseHandle(h);
    static const std::string kBegin = "-----BEGIN CERTIFICATE-----";
    static const std::string kEnd = "-----END CERTIFICATE-----";
    for (size_t nPos = strText.find(kBegin); nPos != std::string::npos;
         nPos = strText.find(kBegin, nPos + 1)) {
        const size_t nEnd = strText.find(kEnd, nPos);
        if (nEnd == std::string::npos) break;
        const std::string strBlock = strText.substr(nPos, nEnd + kEnd.size() - nPos);
        DWORD nSize = 0;
        if (!CryptStringToBinaryA(strBlock.c_str(), static_cast<DWORD>(strBlock.size()),
                                  CRYPT_STRING_BASE64HEADER, nullptr, &nSize, nullptr, nullptr)) {
            continue;
        }
        std::vector<BYTE> vecDer(nSize);
        if (CryptStringToBinaryA(strBlock.c_str(), static_cast<DWORD>(strBlock.size()),
                                 CRYPT_STRING_BASE64HEADER, vecDer.data(), &nSize, nullptr,
                                 nullptr)) {
            vecDer.resize(nSize);
            vecOut.push_back(std::move(vecDer));
        }
    }
    return vecOut;
}

// Signature present and digest intact: what WinVerifyTrust is trusted for.
bool CheckSignatureAndDigest(const std::wstring& strFile, const std::string& strName,
                             std::string* pstrReason) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = strFile.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG rc = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    switch (static_cast<HRESULT>(rc)) {
        case ERROR_SUCCESS:
            return true;
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            return Fail(pstrReason, "no signature in " + strName);
        case TRUST_E_BAD_DIGEST:
            return Fail(pstrReason, "signature of " + strName + " does not verify");
        default:
            return Fail(pstrReason, "signature of " + strName + " refused (" +
                                        Hex(static_cast<uint32_t>(rc)) + ")");
    }
}

// The signer's certificate and the certificates the signature carries.
bool ReadSigner(const std::wstring& strFile, const std::string& strName, UniqueStore& store,
                UniqueCert& signer, std::string* pstrReason) {
    HCERTSTORE hStore = nullptr;
    HCRYPTMSG hMsg = nullptr;
    DWORD nEncoding = 0, nContentType = 0, nFormatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, strFile.c_str(),
                          CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                          0, &nEncoding, &nContentType, &nFormatType, &hStore, &hMsg, nullptr)) {
        return Fail(pstrReason, "unreadable signature in " + strName);
    }
    store.reset(hStore);
    std::unique_ptr<void, MsgClose> msg(hMsg);
    DWORD nSize = 0;
    if (!CryptMsgGetParam(hMsg, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &nSize) || nSize == 0)
        return Fail(pstrReason, "no signer in the signature of " + strName);
    std::vector<BYTE> vecInfo(nSize);
    if (!CryptMsgGetParam(hMsg, CMSG_SIGNER_INFO_PARAM, 0, vecInfo.data(), &nSize))
        return Fail(pstrReason, "no signer in the signature of " + strName);
    const auto* pInfo = reinterpret_cast<const CMSG_SIGNER_INFO*>(vecInfo.data());
    CERT_INFO certInfo{};
    certInfo.Issuer = pInfo->Issuer;
    certInfo.SerialNumber = pInfo->SerialNumber;
    signer.reset(CertFindCertificateInStore(hStore, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                            CERT_FIND_SUBJECT_CERT, &certInfo, nullptr));
    if (!signer) return Fail(pstrReason, "the signature of " + strName + " lacks its signer");
    return true;
}

// The chain of the signer for the code-signing usage: clean status and the
// Authenticode policy. A root from the extra bundle counts as trusted.
bool CheckSignerChain(const CERT_CONTEXT* pSigner, HCERTSTORE hExtra, const std::string& strName,
                      const std::vector<std::vector<BYTE>>& vecExtraRoots,
                      std::string* pstrReason) {
    static char szCodeSigning[] = szOID_PKIX_KP_CODE_SIGNING;
    char* rgUsage[] = {szCodeSigning};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = rgUsage;
    const CERT_CHAIN_CONTEXT* pRawChain = nullptr;
    if (!CertGetCertificateChain(nullptr, pSigner, nullptr, hExtra, &para, 0, nullptr,
                                 &pRawChain) ||
        pRawChain == nullptr) {
        return Fail(pstrReason, "no certificate chain for the signer of " + strName);
    }
    std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(pRawChain);
    DWORD nStatus = chain->TrustStatus.dwErrorStatus;
    if (nStatus & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
        return Fail(pstrReason, "signer of " + strName + " is not allowed to sign code");

    // A root of the extra bundle: the only fault allowed is that the system
    // does not know it, and the chain's top must be exactly that certificate.
    bool bExtraRoot = false;
    if (nStatus == CERT_TRUST_IS_UNTRUSTED_ROOT && chain->cChain == 1 &&
        chain->rgpChain[0]->cElement > 0) {
        const CERT_SIMPLE_CHAIN* pSimple = chain->rgpChain[0];
        const CERT_CONTEXT* pTop = pSimple->rgpElement[pSimple->cElement - 1]->pCertContext;
        for (const auto& vecDer : vecExtraRoots) {
            if (vecDer.size() == pTop->cbCertEncoded &&
                std::memcmp(vecDer.data(), pTop->pbCertEncoded, vecDer.size()) == 0) {
                bExtraRoot = true;
                nStatus = 0;
                break;
            }
        }
    }
    if (nStatus != 0) {
        if (nStatus & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
            return Fail(pstrReason,
                        "signer of " + strName + " has no trusted root (" + Hex(nStatus) + ")");
        if (nStatus & CERT_TRUST_IS_NOT_TIME_VALID)
            return Fail(pstrReason, "signer of " + strName + " is not valid now");
        return Fail(pstrReason, "certificate chain of the signer of " + strName + " is bad (" +
                                    Hex(nStatus) + ")");
    }

    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    if (bExtraRoot) policy.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain.get(), &policy,
                                          &status)) {
        return Fail(pstrReason, "cannot apply the code-signing policy to " + strName);
    }
    if (status.dwError != 0) {
        return Fail(pstrReason, "signer of " + strName + " fails the code-signing policy (" +
                                    Hex(status.dwError) + ")");
    }
    return true;
}

}  // namespace

bool VerifyFileTrust(const std::string& strHostFile, const std::string& strExtraRootsPem,
                     std::string* pstrReason) {
    // A name that is not UTF-8 (or holds a zero) is refused, never changed.
    const std::wstring strFile = FromUtf8(strHostFile);
    if (strFile.empty() || strFile.find(L'\0') != std::wstring::npos)
        return Fail(pstrReason, "cannot open " + strHostFile);
    // Nobody may change the file while it is checked.
    HANDLE hHold = CreateFileW(strFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hHold == INVALID_HANDLE_VALUE) return Fail(pstrReason, "cannot open " + strHostFile);
    std::unique_ptr<void, decltype(&CloseHandle)> hold(hHold, &CloseHandle);

    if (!CheckSignatureAndDigest(strFile, strHostFile, pstrReason)) return false;
    UniqueStore store;
    UniqueCert signer;
    if (!ReadSigner(strFile, strHostFile, store, signer, pstrReason)) return false;

    // The extra roots join the certificates the signature carries, so that
    // the chain can reach them; trusting them is decided above.
    const std::vector<std::vector<BYTE>> vecRoots = ReadPemCertificates(strExtraRootsPem);
    UniqueStore roots(
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    UniqueStore both(
        CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!roots || !both) return Fail(pstrReason, "out of memory");
    for (const auto& vecDer : vecRoots) {
        CertAddEncodedCertificateToStore(roots.get(), X509_ASN_ENCODING, vecDer.data(),
                                         static_cast<DWORD>(vecDer.size()),
                                         CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
    CertAddStoreToCollection(both.get(), store.get(), 0, 0);
    CertAddStoreToCollection(both.get(), roots.get(), 0, 0);
    return CheckSignerChain(signer.get(), both.get(), strHostFile, vecRoots, pstrReason);
}

bool SignFile(const std::string& strHostFile, const std::string&, const std::string&,
              const std::string&, std::string* pstrReason) {
    // Windows programs are signed with Authenticode on the build machine.
    return Fail(pstrReason, "signing " + strHostFile + " is done on the build machine");
}

}  // namespace platform
