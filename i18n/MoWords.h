#pragma once
// Reading the 32-bit words of a compiled gettext catalogue (.mo) in the
// file's own byte order, never outside the image. Any thread.

#include <cstdint>
#include <string_view>

class CMoWords {
public:
    static constexpr uint32_t kMagic = 0x950412de;

    CMoWords(std::string_view image, bool bSwap) : m_image(image), m_bSwap(bSwap) {}

    // The reader for the byte order the image's magic number states; false
    // when the image has no magic number.
    static bool ForImage(std::string_view image, CMoWords& words) {
        for (bool bSwap : {false, true}) {
            CMoWords probe(image, bSwap);
            uint32_t nMagic = 0;
            if (probe.Get(0, nMagic) && nMagic == kMagic) {
                words = probe;
                return true;
            }
        }
        return false;
    }

    // The 32-bit word at nOffset; false when it does not lie inside the image.
    bool Get(uint64_t nOffset, uint32_t& nValue) const {
        if (nOffset + 4 > m_image.size()) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_image.data() + nOffset);
        nValue = m_bSwap
                     ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return true;
    }

    // A string table entry (length, offset) whose bytes and terminating zero
    // lie inside the image.
    bool IsStringInside(uint64_t nEntry) const {
        uint32_t nLength = 0;
        uint32_t nOffset = 0;
        if (!Get(nEntry, nLength) || !Get(nEntry + 4, nOffset)) return false;
        const uint64_t nEnd = uint64_t(nOffset) + nLength;
        return nEnd < m_image.size() && m_image[nEnd] == '\0';
    }

    // The string of a table entry that IsStringInside accepted.
    std::string_view String(uint64_t nEntry) const {
        uint32_t nLength = 0;
        uint32_t nOffset = 0;
        Get(nEntry, nLength);
        Get(nEntry + 4, nOffset);
        return m_image.substr(nOffset, nLength);
    }

private:
    std::string_view m_image;
    bool m_bSwap = false;
};
