// Fonts of the GDI+ back end: a real HFONT whose face is chosen for the text
// language, and the GDI+ font that draws it.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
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

namespace {

// The GDI+ font of a face at a size and style, cached per thread (GDI+ objects are
// kept to the thread that uses them).
Gdiplus::Font* FontOfKey(const FontKey& key) {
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

FontKey KeyOf(HFONT hFont) {
    static HFONT s_hDefault = CreateUIFont(L"", 12, false, false, false);
    if (!hFont) hFont = s_hDefault;
    LOGFONTW lf = {};
    if (!hFont || GetObjectW(hFont, sizeof(lf), &lf) != sizeof(lf)) {
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
    }
    return FontKey{std::wstring(lf.lfFaceName), lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight,
                   lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0, lf.lfUnderline != 0};
}

bool IsKanaChar(wchar_t ch) { return ch >= 0x3040 && ch <= 0x30FF; }

// Whether the face has a glyph for every character of the text (characters outside
// the basic plane are not checked).
// A memory DC and the faces selected into it for glyph look-ups; one per thread,
// freed when the thread ends.
struct TGlyphProbe {
    HDC hDC = CreateCompatibleDC(nullptr);
    std::map<std::wstring, HFONT> mapFaces;
    ~TGlyphProbe() {
        for (auto& [strFace, hFace] : mapFaces)
            if (hFace) DeleteObject(hFace);
        if (hDC) DeleteDC(hDC);
    }
};

bool FaceCovers(const std::wstring& strFace, const std::wstring& strText) {
    thread_local TGlyphProbe t_probe;
    HDC hDC = t_probe.hDC;
    if (!hDC) return true;
    if (strFace.size() >= LF_FACESIZE) return false;
    HFONT& hFace = t_probe.mapFaces[strFace];
    if (!hFace) {
        LOGFONTW lf = {};
        lf.lfHeight = -16;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::copy(strFace.begin(), strFace.end(), lf.lfFaceName);
        hFace = CreateFontIndirectW(&lf);
        if (!hFace) return true;
    }
    std::wstring strChecked;
    for (wchar_t ch : strText)
        if (ch >= 0x20 && (ch < 0xD800 || ch > 0xDFFF)) strChecked += ch;
    if (strChecked.empty()) return true;
    std::vector<WORD> vecGlyphs(strChecked.size());
    HGDIOBJ hOld = SelectObject(hDC, hFace);
    const DWORD nDone =
        GetGlyphIndicesW(hDC, strChecked.c_str(), static_cast<int>(strChecked.size()),
                         vecGlyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(hDC, hOld);
    if (nDone == GDI_ERROR) return true;
    return std::find(vecGlyphs.begin(), vecGlyphs.end(), 0xFFFF) == vecGlyphs.end();
}

}  // namespace

Gdiplus::Font* FontFor(HFONT hFont) { return FontOfKey(KeyOf(hFont)); }

Gdiplus::Font* FontFor(HFONT hFont, const std::wstring& strText) {
    FontKey key = KeyOf(hFont);
    // Latin text is drawn by every face; other scripts may need another one.
    const bool bLatin =
        std::all_of(strText.begin(), strText.end(), [](wchar_t ch) { return ch < 0x0250; });
    if (bLatin) return FontOfKey(key);
    // The answer for a face and a text is kept: the same labels draw every repaint.
    thread_local std::map<std::pair<std::wstring, std::wstring>, std::wstring> t_mapChoice;
    if (t_mapChoice.size() > 4096) t_mapChoice.clear();
    auto it = t_mapChoice.find({std::get<0>(key), strText});
    if (it == t_mapChoice.end()) {
        std::wstring strChosen = std::get<0>(key);
        if (!FaceCovers(strChosen, strText)) {
            // The language's faces first, then those of the text's script: Japanese
            // where it has kana, else Chinese, then the other, then the Latin ones.
            const bool bKana = std::any_of(strText.begin(), strText.end(), IsKanaChar);
            std::vector<std::wstring> vecCandidates = LanguageFaces(GetTextLanguage());
            const char* const pszScripts[2] = {bKana ? "ja" : "zh", bKana ? "zh" : "ja"};
            for (const char* pszScript : pszScripts) {
                const std::vector<std::wstring>& vec = LanguageFaces(pszScript);
                vecCandidates.insert(vecCandidates.end(), vec.begin(), vec.end());
            }
            // Symbols (arrows, crosses, ticks) that a CJK face lacks: the Latin faces,
            // then the system's symbol face.
            const std::vector<std::wstring>& vecLatin = LanguageFaces("en");
            vecCandidates.insert(vecCandidates.end(), vecLatin.begin(), vecLatin.end());
            vecCandidates.push_back(L"Segoe UI Symbol");
            for (const std::wstring& strFace : vecCandidates) {
                if (FaceExists(strFace) && FaceCovers(strFace, strText)) {
                    strChosen = strFace;
                    break;
                }
            }
        }
        it = t_mapChoice.emplace(std::make_pair(std::get<0>(key), strText), strChosen).first;
    }
    std::get<0>(key) = it->second;
    return FontOfKey(key);
}

}  // namespace gdip

}  // namespace DuiLib
