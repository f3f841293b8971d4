// The trust check of installer files, and the signing that it checks.
//
// A signed file is: the original bytes, then a detached CMS (PKCS#7)
// SignedData over exactly those bytes (DER), then a 16-byte trailer: the
// magic text "RWSIGNv1" and the signature's length as 64-bit little
// endian. A file passes when the trailer is intact, the signature verifies
// over every byte before it, the signer's certificate chains to a trusted
// root (the system's store, plus the optional PEM bundle given), is valid
// now, and carries the code-signing extended key usage. Anything else
// (unsigned, truncated, altered, other purpose, unknown root) fails.
//
// Both functions take host paths, are safe on any thread, and report a
// failure as false with a reason in *pstrReason.
#pragma once

#include <string>

namespace platform {

bool VerifyFileTrust(const std::string& strHostFile, const std::string& strExtraRootsPem,
                     std::string* pstrReason = nullptr);

// Appends a signature made with the private key and certificate (PEM
// files); strChainPem may name further certificates to embed (or be
// empty). Used by the signing tool.
bool SignFile(const std::string& strHostFile, const std::string& strKeyPem,
              const std::string& strCertPem, const std::string& strChainPem,
              std::string* pstrReason = nullptr);

}  // namespace platform
