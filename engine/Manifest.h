// The update-check manifest: an INI text on the content host with one
// section per edition ("free", "free-x86"), whose keys give the manual
// download page ("DownLoadUrl") and the installers the engine may fetch
// ("FrameworkUrl", "CheckUpdateDownLoadUrl").
#pragma once

#include <cstdint>
#include <map>
#include <string>

// URL -> size in bytes (0 when the host reported none), ordered by URL.
using ManifestTable = std::map<std::string, unsigned>;

// Size of the section buffer of the profile reader, in characters. Entries
// that do not fit whole are not read.
inline constexpr uint32_t MANIFEST_SECTION_BUFFER = 4096;

// Reads the section (name compared without regard to case) of the manifest
// file at path (a Windows path in UTF-8) with the profile-file rules. A
// "DownLoadUrl" entry sets downloadUrl (the last one wins), "FrameworkUrl"
// and "CheckUpdateDownLoadUrl" add their value to table with size 0; keys
// compare exactly; other keys and entries without a key are skipped. Values
// are UTF-8. An optional key of the same name followed by "Sha256"
// ("FrameworkUrlSha256") gives the SHA-256 (64 hex digits) of that URL's
// file, kept for GetExpectedSha256 under the URL's file name; a value that is
// not 64 hex digits is ignored. Always true; a missing file or section finds
// nothing.
bool ParseManifestSection(const std::string& path, std::string& downloadUrl, ManifestTable& table,
                          const std::wstring& section);

// The whole step on the caller's thread: fetch the manifest at url, parse
// the machine's edition, size every listed URL with a header request (which
// records the servers' file times in the context) and store a manual-download
// address in the context. The working file is private to the call and is
// deleted before it returns. Empty table when the fetch or the parse found
// nothing.
ManifestTable RunManifestStep(const std::string& url);

// The SHA-256 (lowercase hex) the manifest gave for the file of that name,
// or empty. Any thread.
std::string GetExpectedSha256(const std::wstring& fileName);
void SetExpectedSha256(const std::wstring& fileName, const std::string& sha256);
