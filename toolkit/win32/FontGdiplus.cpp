// Fonts of the GDI+ back end: a real HFONT whose face is chosen for the text
// language, and the GDI+ font that draws it.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/win32/GdiplusCommon.h"

namespace DuiLib {

namespace {

std::mutex g_mutexLanguage;
std::string g_strTextLanguage;  // guarded by g_mutexLanguage

// The faces to try for a language, best first. Each list ends with the fonts a
// Linux host offers through fontconfig, which is what Wine finds there.
const std::vector<std::wstring>& LanguageFaces(const std::string& strLanguage) {
    static const std::vector<std::wstring> s_vecLatin = {L"Segoe UI", L"Tahoma", L"Arial",
                                                         L"DejaVu Sans"};
    static const std::vector<std::wstring> s_vecJapanese = {L"Yu Gothic UI", L"Yu Gothic",
                                                            L"Meiryo UI",    L"Meiryo",
                                                            L"MS UI Gothic", L"Noto Sans CJK JP"};
    static const std::vector<std::wstring> s_vecChinese = {
        L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun", L"Noto Sans CJK SC"};
    if (strLanguage.rfind("ja", 0) == 0) return s_vecJapanese;
    if (strLanguage.rfind("zh", 0) == 0) return s_vecChinese;
    return s_vecLatin;
}

// Whether GDI+ can draw with the face; answers are kept for the process.
bool FaceExists(const std::wstring& strFace) {
    static std::mutex s_mutex;
    static std::map<std::wstring, bool> s_mapKnown;  // guarded by s_mutex
    if (strFace.empty() || strFace.size() >= LF_FACESIZE) return false;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_mapKnown.find(strFace);
    if (it != s_mapKnown.end()) return it->second;
    Gdiplus::FontFamily family(strFace.c_str());
    const bool bExists = family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
    s_mapKnown.emplace(strFace, bExists);
    return bExists;
}

// The requested face when the system has it, else the language's first face that
// exists; empty when none does (GDI+'s generic sans serif then draws).
std::wstring ChooseFace(const std::wstring& strFamily) {
    if (FaceExists(strFamily)) return strFamily;
    for (const std::wstring& strFace : LanguageFaces(GetTextLanguage()))
        if (FaceExists(strFace)) return strFace;
    return std::wstring();
}

using FontKey = std::tuple<std::wstring, LONG, bool, bool, bool>;

}  // namespace

void SetTextLanguage(const std::string& strCode) {
    std::lock_guard<std::mutex> lock(g_mutexLanguage);
    g_strTextLanguage = strCode;
}

std::string GetTextLanguage() {
    std::lock_guard<std::mutex> lock(g_mutexLanguage);
    return g_strTextLanguage;
}

HFONT CreateUIFont(const std::wstring& strFamily, int nSizePx, bool bBold, bool bUnderline,
                   bool bItalic) {
    gdip::EnsureStarted();
    LOGFONTW lf = {};
    // A negative height is the character height (the em) in pixels.
    lf.lfHeight = -std::clamp(nSizePx, 1, MAX_FONT_PX);
    lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = bItalic ? TRUE : FALSE;
    lf.lfUnderline = bUnderline ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    const std::wstring strFace = ChooseFace(strFamily);
    std::copy(strFace.begin(), strFace.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

namespace gdip {

Gdiplus::Font* FontFor(HFONT hFont) {
    static HFONT s_hDefault = CreateUIFont(L"", 12, false, false, false);
    if (!hFont) hFont = s_hDefault;
    LOGFONTW lf = {};
    if (!hFont || GetObjectW(hFont, sizeof(lf), &lf) != sizeof(lf)) {
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
    }
    const FontKey key{std::wstring(lf.lfFaceName), lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight,
                      lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0, lf.lfUnderline != 0};
    // GDI+ objects are kept to the thread that uses them.
    thread_local std::map<FontKey, std::unique_ptr<Gdiplus::Font>> t_mapFonts;
    auto it = t_mapFonts.find(key);
    if (it != t_mapFonts.end()) return it->second.get();

    INT nStyle = Gdiplus::FontStyleRegular;
    if (std::get<2>(key)) nStyle |= Gdiplus::FontStyleBold;
    if (std::get<3>(key)) nStyle |= Gdiplus::FontStyleItalic;
    if (std::get<4>(key)) nStyle |= Gdiplus::FontStyleUnderline;
    const auto emSize =
        static_cast<Gdiplus::REAL>(std::clamp<LONG>(std::get<1>(key), 1, MAX_FONT_PX));
    // A face made elsewhere may not exist: the language's choice then draws.
    std::wstring strFace = FaceExists(std::get<0>(key)) ? std::get<0>(key) : ChooseFace(L"");
    std::unique_ptr<Gdiplus::Font> pFont;
    if (!strFace.empty()) {
        Gdiplus::FontFamily family(strFace.c_str());
        pFont = std::make_unique<Gdiplus::Font>(&family, emSize, nStyle, Gdiplus::UnitPixel);
        // A face without this style (no bold cut) draws in its regular style.
        if (pFont->GetLastStatus() != Gdiplus::Ok)
            pFont = std::make_unique<Gdiplus::Font>(
                &family, emSize, nStyle & Gdiplus::FontStyleUnderline, Gdiplus::UnitPixel);
    }
    if (!pFont || pFont->GetLastStatus() != Gdiplus::Ok)
        pFont = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), emSize,
                                                nStyle, Gdiplus::UnitPixel);
    Gdiplus::Font* pResult = pFont.get();
    t_mapFonts.emplace(key, std::move(pFont));
    return pResult;
}

}  // namespace gdip

}  // namespace DuiLib
