#pragma once
// Compiled gettext catalogues for the tests: a writer for hand-made (and
// deliberately damaged) catalogues, and a reader for the shipped ones.

#include <map>
#include <optional>
#include <string>

namespace rwtest {

struct _tagMoLayout {
    size_t nCount = 0;
    size_t nKeyTable = 0;    // offset of the key table
    size_t nValueTable = 0;  // offset of the translation table
};

// A little-endian catalogue without hash table. The header entry (empty
// key) is added first, declaring UTF-8 unless strHeader says otherwise.
// Keys are sorted as msgfmt does.
std::string MakeMoImage(const std::map<std::string, std::string>& mapEntries,
                        _tagMoLayout* pLayout = nullptr,
                        const std::string& strHeader = "Content-Type: text/plain; charset=UTF-8\n");

// Key -> translation of a well-formed catalogue, the header entry left out;
// nullopt when the image cannot be read.
std::optional<std::map<std::string, std::string>> ReadMoImage(const std::string& image);

std::string ReadFileBytes(const std::string& strPath);
void WriteFileBytes(const std::string& strPath, const std::string& strBytes);

// A fresh folder under the temporary folder, removed by the destructor.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::wstring WindowsPath(const std::string& strSub = "") const;

private:
    std::string m_strPath;
};

}  // namespace rwtest
