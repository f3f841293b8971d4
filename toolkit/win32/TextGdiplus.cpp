// Text of the GDI+ back end. GDI+ measures and draws single lines; the lines
// themselves are laid out here (breaks, end ellipsis, alignment), so that wrapping
// follows the same rules on Windows and under Wine: GDI+ offers no control over
// where a line breaks, and would break Japanese inside a katakana or kanji word.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/JapaneseText.h"
#include "toolkit/win32/GdiplusCommon.h"

namespace DuiLib {

namespace {

// A glyph at the edge of a line may reach this far past it: the clip leaves it room.
constexpr double kSideBearing = 1;

bool IsHighSurrogate(wchar_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(wchar_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }
bool IsCombining(wchar_t ch) {
    return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x3099 && ch <= 0x309A) ||
           (ch >= 0xFE00 && ch <= 0xFE0F) || ch == 0x200D;
}
bool IsSpace(wchar_t ch) { return ch == L' ' || ch == L'\t' || ch == 0x3000; }

// Characters between which a line may break without a space.
bool IsIdeographic(wchar_t ch) {
    return IsKanji(ch) || IsKana(ch) || (ch >= 0x3000 && ch <= 0x303F) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFEF);
}
// Closing marks, small kana and the long vowel mark never start a line; opening
// marks never end one.
bool NoBreakBefore(wchar_t ch) {
    return std::wstring_view(
               L"、。，．！？）」』】〕〉》ー・：；ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々"
               L",.!?:;)]}")
               .find(ch) != std::wstring_view::npos;
}
bool NoBreakAfter(wchar_t ch) {
    return std::wstring_view(L"（「『【〔〈《([{").find(ch) != std::wstring_view::npos;
}

// Whether a position is a boundary between characters (clusters) of the text.
bool IsClusterBoundary(const std::wstring& s, size_t i) {
    if (i == 0 || i >= s.size()) return true;
    if (IsLowSurrogate(s[i]) && IsHighSurrogate(s[i - 1])) return false;
    return !IsCombining(s[i]);
}

// Whether a line may break before s[i] (0 < i < size). Japanese keeps runs of
// katakana and runs of kanji whole.
bool MayBreakBefore(const std::wstring& s, size_t i, bool bJapanese) {
    if (!IsClusterBoundary(s, i)) return false;
    const wchar_t prev = s[i - 1];
    const wchar_t cur = s[i];
    if (IsSpace(cur)) return false;
    if (IsSpace(prev)) return true;
    if (!IsIdeographic(prev) && !IsIdeographic(cur)) return false;
    if (NoBreakBefore(cur) || NoBreakAfter(prev)) return false;
    if (bJapanese && ((IsKatakana(prev) && IsKatakana(cur)) || (IsKanji(prev) && IsKanji(cur))))
        return false;
    return true;
}

std::wstring TrimRight(std::wstring s) {
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    return s;
}

// Measures and draws single lines on one surface.
class CLineSetter {
public:
    CLineSetter(Gdiplus::Graphics* pGraphics, Gdiplus::Font* pFont)
        : m_pGraphics(pGraphics ? pGraphics : MeasuringGraphics()), m_pFont(pFont) {
        // A font's metrics and the widths of the texts measured with it are kept for
        // the thread: the same labels are laid out on every repaint, and each GDI+
        // question costs a look-up of the face. Fonts live as long as the thread.
        struct TMetrics {
            double dLineHeight = 0;
            double dEm = 0;
        };
        thread_local std::map<const Gdiplus::Font*, TMetrics> t_mapMetrics;
        auto it = t_mapMetrics.find(pFont);
        if (it == t_mapMetrics.end()) {
            Gdiplus::FontFamily family;
            m_pFont->GetFamily(&family);
            const INT nStyle = m_pFont->GetStyle();
            const double dEm = m_pFont->GetSize();
            const UINT16 nEmHeight = family.GetEmHeight(nStyle);
            double dLineHeight = dEm;
            if (nEmHeight > 0) dLineHeight = dEm * family.GetLineSpacing(nStyle) / nEmHeight;
            if (!(dLineHeight > 0)) dLineHeight = dEm;
            it = t_mapMetrics.emplace(pFont, TMetrics{dLineHeight, dEm}).first;
        }
        m_dLineHeight = it->second.dLineHeight;
        m_dEm = it->second.dEm;
        Gdiplus::Matrix m;
        Gdiplus::REAL e[6] = {1, 0, 0, 1, 0, 0};
        if (m_pGraphics->GetTransform(&m) == Gdiplus::Ok) m.GetElements(e);
        m_fScale = e[0];
    }

    double Width(const std::wstring& s) const {
        if (s.empty()) return 0;
        thread_local std::map<TWidthKey, double> t_mapWidths;
        TWidthKey key{m_pFont, m_fScale, s};
        auto it = t_mapWidths.find(key);
        if (it != t_mapWidths.end()) return it->second;
        Gdiplus::RectF box;
        m_pGraphics->MeasureString(s.c_str(), static_cast<INT>(s.size()), m_pFont,
                                   Gdiplus::PointF(0, 0), Format(), &box);
        if (t_mapWidths.size() >= 8192) t_mapWidths.clear();
        t_mapWidths.emplace(std::move(key), box.Width);
        return box.Width;
    }

    static void Draw(Gdiplus::Graphics* pGraphics, Gdiplus::Font* pFont, const std::wstring& s,
                     double x, double y, const Gdiplus::Brush& brush) {
        if (s.empty()) return;
        pGraphics->DrawString(
            s.c_str(), static_cast<INT>(s.size()), pFont,
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y)), Format(),
            &brush);
    }

    double LineHeight() const { return m_dLineHeight; }
    Gdiplus::Font* Font() const { return m_pFont; }
    double Em() const { return m_dEm; }
    Gdiplus::Graphics* Graphics() const { return m_pGraphics; }

private:
    // One line as it is, with its spaces measured, no padding, no clip, no wrap.
    static const Gdiplus::StringFormat* Format() {
        thread_local std::unique_ptr<Gdiplus::StringFormat> t_pFormat;
        if (!t_pFormat) {
            t_pFormat.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
            t_pFormat->SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap |
                                      Gdiplus::StringFormatFlagsNoClip |
                                      Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
            t_pFormat->SetTrimming(Gdiplus::StringTrimmingNone);
            t_pFormat->SetAlignment(Gdiplus::StringAlignmentNear);
            t_pFormat->SetLineAlignment(Gdiplus::StringAlignmentNear);
        }
        return t_pFormat.get();
    }

    // A graphics over a pixel of this thread, for measuring without a canvas.
    // Text is drawn without grid fitting, so it measures the same at every scale.
    static Gdiplus::Graphics* MeasuringGraphics() {
        thread_local uint32_t t_nPixel = 0;
        thread_local std::unique_ptr<Gdiplus::Bitmap> t_pBitmap;
        thread_local std::unique_ptr<Gdiplus::Graphics> t_pGraphics;
        if (!t_pGraphics) {
            t_pBitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, 4, PixelFormat32bppPARGB,
                                                          reinterpret_cast<BYTE*>(&t_nPixel));
            t_pGraphics = std::make_unique<Gdiplus::Graphics>(t_pBitmap.get());
            t_pGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            t_pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        }
        return t_pGraphics.get();
    }

    using TWidthKey = std::tuple<const Gdiplus::Font*, Gdiplus::REAL, std::wstring>;

    Gdiplus::Graphics* m_pGraphics;
    Gdiplus::Font* m_pFont;
    Gdiplus::REAL m_fScale = 1;  // of the surface's transform: widths are kept per scale
    double m_dLineHeight = 0;
    double m_dEm = 0;
};

struct TLine {
    std::wstring strText;   // as drawn (ellipsized when it did not fit)
    double dWidth = 0;      // of strText
    double dFullWidth = 0;  // of the whole line before ellipsizing
};

// The longest prefix of s (at cluster boundaries, at least one cluster) no wider
// than dWidth. Widths grow with the prefix, so a binary search finds it.
size_t FitPrefix(const CLineSetter& setter, const std::wstring& s, double dWidth) {
    std::vector<size_t> vecEnds;
    for (size_t i = 1; i <= s.size(); ++i)
        if (IsClusterBoundary(s, i)) vecEnds.push_back(i);
    size_t lo = 0;
    size_t hi = vecEnds.size();  // vecEnds[0..lo) fit
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (setter.Width(s.substr(0, vecEnds[mid])) <= dWidth)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? (vecEnds.empty() ? 0 : vecEnds[0]) : vecEnds[lo - 1];
}

// Breaks one paragraph into lines no wider than dWidth where it can.
void WrapParagraph(const CLineSetter& setter, const std::wstring& s, double dWidth, bool bJapanese,
                   std::vector<TLine>& vecLines) {
    size_t nStart = 0;
    while (nStart < s.size()) {
        while (nStart < s.size() && IsSpace(s[nStart])) ++nStart;
        if (nStart >= s.size()) break;
        const std::wstring strRest = s.substr(nStart);
        const double dRest = setter.Width(TrimRight(strRest));
        if (dRest <= dWidth) {
            const std::wstring strLine = TrimRight(strRest);
            vecLines.push_back(TLine{strLine, dRest, dRest});
            return;
        }
        // The breaks of the rest, and the furthest whose line fits.
        std::vector<size_t> vecBreaks;
        for (size_t i = nStart + 1; i < s.size(); ++i)
            if (MayBreakBefore(s, i, bJapanese)) vecBreaks.push_back(i);
        size_t lo = 0;
        size_t hi = vecBreaks.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (setter.Width(TrimRight(s.substr(nStart, vecBreaks[mid] - nStart))) <= dWidth)
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t nEnd = 0;
        if (lo > 0) {
            nEnd = vecBreaks[lo - 1];
        } else {
            // A word longer than the line is broken between its characters.
            const size_t nWordEnd = vecBreaks.empty() ? s.size() : vecBreaks[0];
            nEnd =
                nStart + FitPrefix(setter, TrimRight(s.substr(nStart, nWordEnd - nStart)), dWidth);
        }
        const std::wstring strLine = TrimRight(s.substr(nStart, nEnd - nStart));
        const double w = setter.Width(strLine);
        vecLines.push_back(TLine{strLine, w, w});
        nStart = nEnd;
    }
}

// Cuts a line to its longest prefix that fits with an ellipsis after it (at least
// the ellipsis is left).
void Ellipsize(const CLineSetter& setter, TLine& line, double dWidth) {
    static const std::wstring s_strEllipsis = L"\u2026";
    const std::wstring& s = line.strText;
    std::vector<size_t> vecEnds;
    for (size_t i = 1; i < s.size(); ++i)
        if (IsClusterBoundary(s, i)) vecEnds.push_back(i);
    size_t lo = 0;
    size_t hi = vecEnds.size();  // vecEnds[0..lo) fit
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (setter.Width(TrimRight(s.substr(0, vecEnds[mid])) + s_strEllipsis) <= dWidth)
            lo = mid + 1;
        else
            hi = mid;
    }
    line.strText = TrimRight(s.substr(0, lo == 0 ? 0 : vecEnds[lo - 1])) + s_strEllipsis;
    line.dWidth = setter.Width(line.strText);
}

std::vector<std::wstring> Paragraphs(const std::wstring& strText, bool bSingleLine) {
    std::vector<std::wstring> vecParagraphs(1);
    for (size_t i = 0; i < strText.size(); ++i) {
        const wchar_t ch = strText[i];
        if (ch == L'\r' || ch == L'\n') {
            if (bSingleLine) {
                vecParagraphs.back() += L' ';
            } else {
                if (ch == L'\r' && i + 1 < strText.size() && strText[i + 1] == L'\n') ++i;
                vecParagraphs.emplace_back();
            }
        } else {
            vecParagraphs.back() += ch;
        }
    }
    return vecParagraphs;
}

bool HasKana(const std::wstring& strText) {
    return std::any_of(strText.begin(), strText.end(), IsKana);
}

}  // namespace

namespace gdip {

void DrawLine(Gdiplus::Graphics* pGraphics, const std::wstring& strLine, Gdiplus::Font* pFont,
              double x, double y, const Gdiplus::Brush& brush) {
    CLineSetter::Draw(pGraphics, pFont, strLine, x, y, brush);
}

bool LayoutText(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rc, const std::wstring& strText,
                HFONT hFont, ARGBCOLOR color, UINT nFlags, bool bDraw, SIZE* pNeeded,
                const LineDrawer* pDrawer) {
    if (pNeeded) *pNeeded = SIZE{};
    if (strText.empty()) return true;
    if (!EnsureStarted()) return false;
    const CLineSetter setter(pGraphics, FontFor(hFont, strText));
    const bool bSingleLine = (nFlags & DT_SINGLELINE) != 0;
    const bool bWrap = (nFlags & DT_WORDBREAK) && !bSingleLine;
    const bool bEllipsis = (nFlags & DT_END_ELLIPSIS) && !bWrap;
    const bool bJapanese = GetTextLanguage().rfind("ja", 0) == 0 || HasKana(strText);
    const double dWidth = rc.Width;

    std::vector<TLine> vecLines;
    for (const std::wstring& strParagraph : Paragraphs(strText, bSingleLine)) {
        if (bWrap && dWidth > 0) {
            const size_t nBefore = vecLines.size();
            WrapParagraph(setter, strParagraph, dWidth, bJapanese, vecLines);
            if (vecLines.size() == nBefore) vecLines.push_back(TLine{});
        } else {
            const double w = setter.Width(strParagraph);
            vecLines.push_back(TLine{strParagraph, w, w});
        }
    }
    bool bEllipsized = false;
    if (bEllipsis) {
        for (TLine& line : vecLines) {
            if (line.dWidth > dWidth + 0.01) {
                Ellipsize(setter, line, dWidth);
                bEllipsized = true;
            }
        }
    }

    double dNeededWidth = 0;
    for (const TLine& line : vecLines) dNeededWidth = std::max(dNeededWidth, line.dFullWidth);
    const double dNeededHeight = setter.LineHeight() * static_cast<double>(vecLines.size());
    if (pNeeded)
        *pNeeded = SIZE{static_cast<LONG>(std::ceil(dNeededWidth - 0.01)),
                        static_cast<LONG>(std::ceil(dNeededHeight - 0.01))};
    // Fitted: nothing cut off, every line within the width, and the last line's
    // glyphs (its em box) within the height; the gap below a line may overhang.
    double dDrawnWidth = 0;
    for (const TLine& line : vecLines) dDrawnWidth = std::max(dDrawnWidth, line.dWidth);
    const double dInkHeight =
        setter.LineHeight() * static_cast<double>(vecLines.size() - 1) + setter.Em();
    const bool bFitted = !bEllipsized && dDrawnWidth <= dWidth + kSideBearing &&
                         dInkHeight <= rc.Height + kSideBearing;

    if (!bDraw || rc.Width <= 0 || rc.Height <= 0) return bFitted;
    const Gdiplus::RectF rcClip(static_cast<Gdiplus::REAL>(rc.X - kSideBearing), rc.Y,
                                static_cast<Gdiplus::REAL>(rc.Width + 2 * kSideBearing), rc.Height);
    double y = rc.Y;
    if (nFlags & DT_VCENTER)
        y = rc.Y + (rc.Height - dNeededHeight) / 2;
    else if (nFlags & DT_BOTTOM)
        y = rc.Y + rc.Height - dNeededHeight;
    y = std::floor(y);
    auto xOf = [&](const TLine& line) {
        double x = rc.X;
        if (nFlags & DT_CENTER)
            x = rc.X + (dWidth - line.dWidth) / 2;
        else if (nFlags & DT_RIGHT)
            x = rc.X + dWidth - line.dWidth;
        return std::floor(x);
    };
    if (pDrawer) {
        for (const TLine& line : vecLines) {
            if (!line.strText.empty())
                (*pDrawer)(line.strText, xOf(line), y, line.dWidth, setter.LineHeight(),
                           setter.Font(), rcClip);
            y += setter.LineHeight();
        }
        return bFitted;
    }
    Gdiplus::Graphics* g = setter.Graphics();
    const Gdiplus::GraphicsState state = g->Save();
    g->SetClip(rcClip, Gdiplus::CombineModeIntersect);
    Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<Gdiplus::ARGB>(color)));
    for (const TLine& line : vecLines) {
        CLineSetter::Draw(g, setter.Font(), line.strText, xOf(line), y, brush);
        y += setter.LineHeight();
    }
    g->Restore(state);
    return bFitted;
}

}  // namespace gdip

SIZE MeasureTextSingleLine(const std::wstring& strText, HFONT hFont) {
    return MeasureText(strText, hFont, -1, DT_SINGLELINE);
}

SIZE MeasureText(const std::wstring& strText, HFONT hFont, int nWidth, UINT nFlags) {
    SIZE sz{};
    // Without a width nothing wraps or is cut.
    if (nWidth < 0) nFlags &= ~static_cast<UINT>(DT_WORDBREAK | DT_END_ELLIPSIS);
    const Gdiplus::RectF rc(0, 0, nWidth < 0 ? 1e6f : static_cast<Gdiplus::REAL>(nWidth), 1e6f);
    gdip::LayoutText(nullptr, rc, strText, hFont, 0, nFlags, false, &sz);
    return sz;
}

std::vector<double> MeasureCaretOffsets(const std::wstring& strText, HFONT hFont) {
    std::vector<double> vecOffsets(strText.size() + 1, 0.0);
    if (strText.empty() || !gdip::EnsureStarted()) return vecOffsets;
    std::wstring strLine = strText;
    for (wchar_t& ch : strLine)
        if (ch == L'\r' || ch == L'\n') ch = L' ';
    const CLineSetter setter(nullptr, gdip::FontFor(hFont, strLine));
    // A unit inside a cluster takes the offset of the cluster's start.
    for (size_t i = 1; i <= strLine.size(); ++i) {
        vecOffsets[i] = IsClusterBoundary(strLine, i)
                            ? std::max(vecOffsets[i - 1], setter.Width(strLine.substr(0, i)))
                            : vecOffsets[i - 1];
    }
    return vecOffsets;
}

}  // namespace DuiLib
