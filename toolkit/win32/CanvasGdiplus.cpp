// The drawing interface on GDI+: a canvas over the caller's premultiplied BGRA
// memory (a PARGB bitmap over that memory), PNG images through GDI+'s codecs.
//
// Shapes, fills, gradients, clears and images are drawn here, straight into the
// pixels, with anti-aliased edges (16 sub-rows a pixel, exact coverage across):
// GDI+ builds vary in whether they anti-alias paths at all, and a call through it
// costs a path, a region and a compositing pass even for an opaque rectangle. GDI+
// measures text and renders each line once as coverage, which is kept and blended.
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/Utf8.h"
#include "toolkit/Canvas.h"
#include "toolkit/win32/GdiplusCommon.h"

namespace DuiLib {

namespace gdip {

bool EnsureStarted() {
    static std::once_flag s_once;
    static bool s_bStarted = false;
    std::call_once(s_once, [] {
        // The token is never handed back: GDI+ serves until the process ends, so no
        // object of any thread outlives it.
        ULONG_PTR nToken = 0;
        Gdiplus::GdiplusStartupInput input;
        s_bStarted = Gdiplus::GdiplusStartup(&nToken, &input, nullptr) == Gdiplus::Ok;
    });
    return s_bStarted;
}

}  // namespace gdip

namespace {

constexpr double kPi = std::numbers::pi;

// The largest picture side: larger ones (a damaged or hostile file) are refused
// rather than allocated.
constexpr int kMaxImageSide = 1 << 15;

// Memory for w x h pixels, or empty when it cannot be had.
std::vector<uint8_t> AllocatePixels(int w, int h) {
    try {
        return std::vector<uint8_t>(static_cast<size_t>(w) * h * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Gdiplus::RectF ToGdip(const TRectF& rc) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rc.left), static_cast<Gdiplus::REAL>(rc.top),
                          static_cast<Gdiplus::REAL>(rc.Width()),
                          static_cast<Gdiplus::REAL>(rc.Height()));
}

// Device pixels are addressed with integer values on their edges: pixel x covers
// [x, x + 1).
struct TPointD {
    double x = 0;
    double y = 0;
};
using Polygon = std::vector<TPointD>;

constexpr int kSubRows = 16;  // sub-scanlines a pixel row is sampled on
// How far a flattened curve may stray from the true one, in device pixels.
constexpr double kFlatness = 0.1;

inline uint8_t Div255(unsigned v) {
    return static_cast<uint8_t>((v + 128 + ((v + 128) >> 8)) >> 8);
}

// Premultiplied B, G, R, A of a straight-alpha colour.
inline uint32_t Premultiplied(ARGBCOLOR color) {
    const unsigned a = color >> 24;
    const unsigned r = Div255(((color >> 16) & 0xFF) * a);
    const unsigned g = Div255(((color >> 8) & 0xFF) * a);
    const unsigned b = Div255((color & 0xFF) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Source over, premultiplied, with the source scaled by nCover (0..255).
inline void BlendPixel(uint8_t* pDst, uint32_t nSrc, unsigned nCover) {
    if (nCover == 0) return;
    if (nCover == 255 && (nSrc >> 24) == 255) {
        std::memcpy(pDst, &nSrc, 4);
        return;
    }
    unsigned sb = nSrc & 0xFF, sg = (nSrc >> 8) & 0xFF, sr = (nSrc >> 16) & 0xFF, sa = nSrc >> 24;
    if (nCover != 255) {
        sb = Div255(sb * nCover);
        sg = Div255(sg * nCover);
        sr = Div255(sr * nCover);
        sa = Div255(sa * nCover);
    }
    const unsigned nKeep = 255 - sa;
    pDst[0] = static_cast<uint8_t>(sb + Div255(pDst[0] * nKeep));
    pDst[1] = static_cast<uint8_t>(sg + Div255(pDst[1] * nKeep));
    pDst[2] = static_cast<uint8_t>(sr + Div255(pDst[2] * nKeep));
    pDst[3] = static_cast<uint8_t>(sa + Div255(pDst[3] * nKeep));
}

// Points of an elliptic arc around (cx, cy), angles in radians (clockwise on
// screen), appended to poly; the first point included.
void AppendArc(Polygon& poly, double cx, double cy, double rx, double ry, double a0,
               double dSweep) {
    const double r = std::max(rx, ry);
    int n = 1;
    if (r > kFlatness) {
        const double dStep = 2 * std::acos(std::max(-1.0, 1 - kFlatness / r));
        n = static_cast<int>(std::ceil(std::fabs(dSweep) / std::max(dStep, 1e-3)));
    }
    n = std::clamp(n, 1, 4096);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + dSweep * i / n;
        poly.push_back(TPointD{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

// A rectangle with elliptic corners of radii rx, ry (clamped to half the sides), in
// device pixels.
Polygon RoundRectPolygon(double l, double t, double r, double b, double rx, double ry) {
    rx = std::min(std::max(rx, 0.0), (r - l) / 2);
    ry = std::min(std::max(ry, 0.0), (b - t) / 2);
    if (rx <= 0 || ry <= 0) return Polygon{{l, t}, {r, t}, {r, b}, {l, b}};
    Polygon poly;
    AppendArc(poly, l + rx, t + ry, rx, ry, kPi, kPi / 2);
    AppendArc(poly, r - rx, t + ry, rx, ry, -kPi / 2, kPi / 2);
    AppendArc(poly, r - rx, b - ry, rx, ry, 0, kPi / 2);
    AppendArc(poly, l + rx, b - ry, rx, ry, kPi / 2, kPi / 2);
    return poly;
}

double SignedArea(const Polygon& poly) {
    double d = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        d += poly[j].x * poly[i].y - poly[i].x * poly[j].y;
    return d / 2;
}

// The same turning direction for every piece of a stroke, so that non-zero filling
// unites them.
void Orient(Polygon& poly) {
    if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
}

Polygon CirclePolygon(TPointD c, double r) {
    Polygon poly;
    AppendArc(poly, c.x, c.y, r, r, 0, 2 * kPi);
    poly.pop_back();
    return poly;
}

// The outline pieces of a line dHalf to each side of the figure's points, in
// device pixels: a quadrilateral per segment, joins (round, or mitred up to ten
// half widths and bevelled beyond), and round caps at the ends of an open figure.
void StrokeFigure(const Polygon& figure, bool bClosed, double dHalf, bool bRound,
                  std::vector<Polygon>& vecOut) {
    Polygon pts;
    for (const TPointD& p : figure)
        if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-9)
            pts.push_back(p);
    if (bClosed && pts.size() > 1 &&
        std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) <= 1e-9)
        pts.pop_back();
    if (pts.empty()) return;
    if (pts.size() == 1) {
        // A point draws a dot with round ends, nothing with butt ones.
        if (bRound) vecOut.push_back(CirclePolygon(pts[0], dHalf));
        return;
    }
    const size_t nSegments = bClosed ? pts.size() : pts.size() - 1;
    auto dir = [&](size_t i) {
        const TPointD& a = pts[i % pts.size()];
        const TPointD& b = pts[(i + 1) % pts.size()];
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        return TPointD{(b.x - a.x) / d, (b.y - a.y) / d};
    };
    for (size_t i = 0; i < nSegments; ++i) {
        const TPointD& a = pts[i];
        const TPointD& b = pts[(i + 1) % pts.size()];
        const TPointD d = dir(i);
        const TPointD n{-d.y * dHalf, d.x * dHalf};
        Polygon quad{{a.x + n.x, a.y + n.y},
                     {b.x + n.x, b.y + n.y},
                     {b.x - n.x, b.y - n.y},
                     {a.x - n.x, a.y - n.y}};
        Orient(quad);
        vecOut.push_back(std::move(quad));
    }
    // Joins at every point between two segments.
    const size_t nFirstJoin = bClosed ? 0 : 1;
    const size_t nEndJoin = bClosed ? pts.size() : pts.size() - 1;
    for (size_t i = nFirstJoin; i < nEndJoin; ++i) {
        const TPointD& p = pts[i];
        if (bRound) {
            vecOut.push_back(CirclePolygon(p, dHalf));
            continue;
        }
        const TPointD d1 = dir((i + pts.size() - 1) % pts.size());
        const TPointD d2 = dir(i);
        const double dCross = d1.x * d2.y - d1.y * d2.x;
        if (std::fabs(dCross) < 1e-9) continue;
        // The outer side is away from the turn.
        const double s = dCross > 0 ? -1 : 1;
        const TPointD n1{-d1.y * s, d1.x * s};
        const TPointD n2{-d2.y * s, d2.x * s};
        const TPointD a{p.x + n1.x * dHalf, p.y + n1.y * dHalf};
        const TPointD b{p.x + n2.x * dHalf, p.y + n2.y * dHalf};
        const TPointD m{n1.x + n2.x, n1.y + n2.y};
        const double dLen = std::hypot(m.x, m.y);
        Polygon join;
        // The miter reaches 2 / |n1 + n2| half widths out from the point.
        if (dLen > 2.0 / 10.0) {
            const double k = 2 * dHalf / (dLen * dLen);
            join = {p, a, {p.x + m.x * k, p.y + m.y * k}, b};
        } else {
            join = {p, a, b};
        }
        Orient(join);
        vecOut.push_back(std::move(join));
    }
    if (!bClosed && bRound) {
        vecOut.push_back(CirclePolygon(pts.front(), dHalf));
        vecOut.push_back(CirclePolygon(pts.back(), dHalf));
    }
}

// Where drawing may land: whole device pixels [x0, x1) x [y0, y1), and within them
// an optional coverage mask (one byte a pixel, 255 inside) of the shapes clipped
// to, covering at least those bounds: rows nMaskWidth bytes long from the pixel
// (nMaskX, nMaskY). Shared between the saved states that have the same one.
struct TClip {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    std::shared_ptr<const std::vector<uint8_t>> pMask;
    int nMaskX = 0;
    int nMaskY = 0;
    int nMaskWidth = 0;
};

// One row of a clip's mask, indexed by canvas pixel; false without a mask.
class CMaskRow {
public:
    CMaskRow() = default;
    CMaskRow(const uint8_t* pRow, int nFirstX) : m_pRow(pRow), m_nFirstX(nFirstX) {}
    explicit operator bool() const { return m_pRow != nullptr; }
    uint8_t operator[](int x) const { return m_pRow[x - m_nFirstX]; }

private:
    const uint8_t* m_pRow = nullptr;
    int m_nFirstX = 0;
};

// Edge coverage of polygons, row by row: for each device row in the clip's bounds
// that the shapes reach, the coverage (0..255) of the pixels [x0, x1) of it.
class CRasterizer {
public:
    template <typename RowFn>
    void Run(const std::vector<Polygon>& vecPolygons, bool bEvenOdd, const TClip& clip,
             RowFn&& fnRow) {
        double dMinX = 1e300, dMinY = 1e300, dMaxX = -1e300, dMaxY = -1e300;
        m_vecEdges.clear();
        for (const Polygon& poly : vecPolygons) {
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                const TPointD& a = poly[j];
                const TPointD& b = poly[i];
                if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
                    !std::isfinite(b.y))
                    return;
                dMinX = std::min(dMinX, b.x);
                dMaxX = std::max(dMaxX, b.x);
                dMinY = std::min(dMinY, b.y);
                dMaxY = std::max(dMaxY, b.y);
                if (a.y == b.y) continue;
                if (a.y < b.y)
                    m_vecEdges.push_back(TEdge{a.x, a.y, b.x, b.y, 1});
                else
                    m_vecEdges.push_back(TEdge{b.x, b.y, a.x, a.y, -1});
            }
        }
        if (m_vecEdges.empty()) return;
        const int x0 = std::max(clip.x0, static_cast<int>(std::floor(std::max(dMinX, -1e9))));
        const int x1 = std::min(clip.x1, static_cast<int>(std::ceil(std::min(dMaxX, 1e9))));
        const int y0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(dMinY, -1e9))));
        const int y1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(dMaxY, 1e9))));
        if (x0 >= x1 || y0 >= y1) return;
        const int w = x1 - x0;
        std::sort(m_vecEdges.begin(), m_vecEdges.end(),
                  [](const TEdge& a, const TEdge& b) { return a.y0 < b.y0; });
        m_vecAcc.assign(static_cast<size_t>(w) + 1, 0.f);
        m_vecRun.assign(static_cast<size_t>(w) + 1, 0.f);
        m_vecCover.resize(static_cast<size_t>(w));
        m_vecActive.clear();
        size_t nNext = 0;
        for (int y = y0; y < y1; ++y) {
            // Edges that reach into this row.
            while (nNext < m_vecEdges.size() && m_vecEdges[nNext].y0 < y + 1)
                m_vecActive.push_back(&m_vecEdges[nNext++]);
            std::erase_if(m_vecActive, [y](const TEdge* e) { return e->y1 <= y; });
            if (m_vecActive.empty()) {
                if (nNext >= m_vecEdges.size()) break;
                continue;
            }
            bool bAny = false;
            for (int k = 0; k < kSubRows; ++k) {
                const double sy = y + (k + 0.5) / kSubRows;
                m_vecCrossings.clear();
                for (const TEdge* e : m_vecActive) {
                    if (sy < e->y0 || sy >= e->y1) continue;
                    const double x = e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
                    m_vecCrossings.push_back(TCrossing{x, e->nDir});
                }
                if (m_vecCrossings.size() < 2) continue;
                std::sort(m_vecCrossings.begin(), m_vecCrossings.end(),
                          [](const TCrossing& a, const TCrossing& b) { return a.x < b.x; });
                int nWinding = 0;
                for (size_t i = 0; i + 1 < m_vecCrossings.size(); ++i) {
                    nWinding += m_vecCrossings[i].nDir;
                    const bool bInside = bEvenOdd ? (nWinding & 1) != 0 : nWinding != 0;
                    if (!bInside) continue;
                    AddSpan(m_vecCrossings[i].x - x0, m_vecCrossings[i + 1].x - x0, w);
                    bAny = true;
                }
            }
            if (!bAny) continue;
            float fRun = 0;
            for (int x = 0; x < w; ++x) {
                fRun += m_vecRun[static_cast<size_t>(x)];
                const float f = (m_vecAcc[static_cast<size_t>(x)] + fRun) * (255.f / kSubRows);
                m_vecCover[static_cast<size_t>(x)] =
                    static_cast<uint8_t>(std::clamp(f + 0.5f, 0.f, 255.f));
            }
            std::fill(m_vecAcc.begin(), m_vecAcc.end(), 0.f);
            std::fill(m_vecRun.begin(), m_vecRun.end(), 0.f);
            fnRow(y, x0, x1, m_vecCover.data());
        }
    }

private:
    struct TEdge {
        double x0, y0, x1, y1;
        int nDir;
    };
    struct TCrossing {
        double x;
        int nDir;
    };

    // One sub-row's span [a, b) (relative to the row's first pixel) of a row w wide.
    void AddSpan(double a, double b, int w) {
        a = std::clamp(a, 0.0, static_cast<double>(w));
        b = std::clamp(b, 0.0, static_cast<double>(w));
        if (b <= a) return;
        const int ia = static_cast<int>(a);
        const int ib = static_cast<int>(b);
        if (ia == ib) {
            m_vecAcc[static_cast<size_t>(ia)] += static_cast<float>(b - a);
            return;
        }
        m_vecAcc[static_cast<size_t>(ia)] += static_cast<float>(ia + 1 - a);
        m_vecRun[static_cast<size_t>(ia) + 1] += 1.f;
        m_vecRun[static_cast<size_t>(ib)] -= 1.f;
        m_vecAcc[static_cast<size_t>(ib)] += static_cast<float>(b - ib);
    }

    std::vector<TEdge> m_vecEdges;
    std::vector<const TEdge*> m_vecActive;
    std::vector<TCrossing> m_vecCrossings;
    std::vector<float> m_vecAcc;  // partial coverage of each pixel, in sub-rows
    std::vector<float> m_vecRun;  // whole-pixel runs, as differences
    std::vector<uint8_t> m_vecCover;
};

class CGdipImage final : public IRenderImage {
public:
    CGdipImage(std::vector<uint8_t> vecPixels, int nWidth, int nHeight, double dScale)
        : m_vecPixels(std::move(vecPixels)),
          m_nWidth(nWidth),
          m_nHeight(nHeight),
          m_dScale(dScale > 0 ? dScale : 1.0) {}

    int Width() const override { return m_nWidth; }
    int Height() const override { return m_nHeight; }
    double LayoutWidth() const override { return m_nWidth / m_dScale; }
    double LayoutHeight() const override { return m_nHeight / m_dScale; }

    const uint8_t* Row(int y) const {
        return m_vecPixels.data() + static_cast<size_t>(y) * Stride();
    }

private:
    int Stride() const { return m_nWidth * 4; }

    std::vector<uint8_t> m_vecPixels;  // premultiplied BGRA, rows of Stride() bytes
    int m_nWidth;
    int m_nHeight;
    double m_dScale;
};

// A line of text drawn once as coverage, then blended in any colour wherever it
// shows again: a repaint draws the same labels, and GDI+ lays out and renders
// every DrawString anew. The line's cell corner is nPad pixels in from the top left.
struct TTextMask {
    int nPad = 0;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vecCover;
};

// The coverage of a line in the font (world units of the font are device pixels
// over the font's own scale), its cell corner qx, qy quarter pixels past a pixel's
// corner; kept for the thread (fonts are the thread's too). Null when it cannot be
// drawn.
const TTextMask* TextMask(const std::wstring& strLine, Gdiplus::Font* pFont, double dScale, int qx,
                          int qy, double dWidth, double dLineHeight) {
    using Key = std::tuple<const Gdiplus::Font*, double, int, int, std::wstring>;
    thread_local std::map<Key, TTextMask> t_mapMasks;
    thread_local size_t t_nBytes = 0;
    Key key{pFont, dScale, qx, qy, strLine};
    auto it = t_mapMasks.find(key);
    if (it != t_mapMasks.end()) return &it->second;

    // Room around the cell for glyphs that reach past it (italics, underlines,
    // accents).
    const double dEm = pFont->GetSize();
    const bool bUnderline = (pFont->GetStyle() & Gdiplus::FontStyleUnderline) != 0;
    double dAscent = 0;
    TTextMask mask;
    mask.nPad = static_cast<int>(std::ceil(std::max(2.0, dEm / 2) * dScale));
    const double dW = std::ceil(std::clamp(dWidth, 0.0, 1e5) * dScale);
    const double dH = std::ceil(std::clamp(dLineHeight, 0.0, 1e5) * dScale);
    if (dW * dH > 64e6) return nullptr;
    mask.nWidth = static_cast<int>(dW) + 2 * mask.nPad + 1;
    mask.nHeight = static_cast<int>(dH) + 2 * mask.nPad + 1;
    std::vector<uint8_t> vecPixels = AllocatePixels(mask.nWidth, mask.nHeight);
    if (vecPixels.empty()) return nullptr;
    {
        Gdiplus::Bitmap bitmap(mask.nWidth, mask.nHeight, mask.nWidth * 4, PixelFormat32bppPARGB,
                               vecPixels.data());
        if (bitmap.GetLastStatus() != Gdiplus::Ok) return nullptr;
        Gdiplus::Graphics g(&bitmap);
        if (g.GetLastStatus() != Gdiplus::Ok) return nullptr;
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        g.ScaleTransform(static_cast<Gdiplus::REAL>(dScale), static_cast<Gdiplus::REAL>(dScale));
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
        // The underline is drawn here, the same on any GDI+ (some leave the
        // font's underline out): the glyphs come from the font without it.
        Gdiplus::FontFamily family;
        pFont->GetFamily(&family);
        const INT nStyle = pFont->GetStyle();
        std::optional<Gdiplus::Font> optPlain;
        if (bUnderline)
            optPlain.emplace(&family, pFont->GetSize(), nStyle & ~Gdiplus::FontStyleUnderline,
                             pFont->GetUnit());
        Gdiplus::Font* pGlyphs =
            optPlain && optPlain->GetLastStatus() == Gdiplus::Ok ? &*optPlain : pFont;
        gdip::DrawLine(&g, strLine, pGlyphs, (mask.nPad + qx / 4.0) / dScale,
                       (mask.nPad + qy / 4.0) / dScale, brush);
        g.Flush(Gdiplus::FlushIntentionSync);
        if (bUnderline && family.GetEmHeight(nStyle) > 0)
            dAscent = family.GetCellAscent(nStyle) * dEm / family.GetEmHeight(nStyle);
    }
    mask.vecCover.resize(static_cast<size_t>(mask.nWidth) * mask.nHeight);
    for (size_t i = 0; i < mask.vecCover.size(); ++i) mask.vecCover[i] = vecPixels[i * 4 + 3];
    if (bUnderline && dAscent > 0) {
        // A tenth of the em below the baseline, a fourteenth of it thick (one
        // device pixel at least), across the line's width.
        const int nThick = std::max(1, static_cast<int>(std::lround(dEm * dScale / 14)));
        const int nTop =
            mask.nPad + static_cast<int>(std::lround(qy / 4.0 + (dAscent + dEm / 10) * dScale));
        const int nLeft = mask.nPad + qx / 4;
        const int nRight = std::min(
            mask.nWidth, mask.nPad + static_cast<int>(std::ceil(qx / 4.0 + dWidth * dScale)));
        for (int y = std::max(0, nTop); y < std::min(mask.nHeight, nTop + nThick); ++y)
            std::fill_n(mask.vecCover.begin() + static_cast<ptrdiff_t>(y) * mask.nWidth + nLeft,
                        std::max(0, nRight - nLeft), uint8_t{255});
    }
    if (t_nBytes > (32u << 20)) {
        t_mapMasks.clear();
        t_nBytes = 0;
    }
    t_nBytes += mask.vecCover.size() + strLine.size() * 2 + 64;
    return &t_mapMasks.emplace(std::move(key), std::move(mask)).first->second;
}

class CGdipCanvas final : public ICanvas {
public:
    CGdipCanvas(uint8_t* pPixels, int nWidth, int nHeight, int nStride, double dScale)
        : m_pPixels(pPixels),
          m_nWidth(nWidth),
          m_nHeight(nHeight),
          m_nStride(nStride),
          m_dScale(dScale),
          m_bitmap(nWidth, nHeight, nStride, PixelFormat32bppPARGB, pPixels) {
        m_state.clip = TClip{0, 0, nWidth, nHeight, nullptr, 0, 0, 0};
        // GDI+ only measures text here, at the canvas' scale (it draws nothing into
        // the pixels itself: lines of text come as coverage from TextMask).
        if (m_bitmap.GetLastStatus() != Gdiplus::Ok) return;
        m_pGraphics = std::make_unique<Gdiplus::Graphics>(&m_bitmap);
        if (m_pGraphics->GetLastStatus() != Gdiplus::Ok) {
            m_pGraphics.reset();
            return;
        }
        m_pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // Integer coordinates on pixel edges, pixel centres on halves (as cairo).
        m_pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        m_pGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        m_pGraphics->ScaleTransform(static_cast<Gdiplus::REAL>(dScale),
                                    static_cast<Gdiplus::REAL>(dScale));
    }

    bool Valid() const { return m_pGraphics != nullptr; }

    double Scale() const override { return m_dScale; }
    uint8_t* Pixels() override { return m_pPixels; }
    int PixelWidth() const override { return m_nWidth; }
    int PixelHeight() const override { return m_nHeight; }
    int Stride() const override { return m_nStride; }
    // Everything is drawn straight into the pixels, at once.
    void Flush() override {}
    // The bitmap draws straight into the caller's memory and keeps no copy of it.
    void MarkDirty() override {}

    void Save() override { m_vecStates.push_back(m_state); }
    void Restore() override {
        if (m_vecStates.empty()) return;
        m_state = m_vecStates.back();
        m_vecStates.pop_back();
    }
    void Translate(double dx, double dy) override {
        m_state.dx += dx;
        m_state.dy += dy;
    }
    void ClipRect(const TRectF& rc) override {
        const double l = DevX(rc.left), t = DevY(rc.top), r = DevX(rc.right), b = DevY(rc.bottom);
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
        if (whole(l) && whole(t) && whole(r) && whole(b)) {
            TClip& clip = m_state.clip;
            clip.x0 = std::max(clip.x0, static_cast<int>(std::round(l)));
            clip.y0 = std::max(clip.y0, static_cast<int>(std::round(t)));
            clip.x1 = std::min(clip.x1, static_cast<int>(std::round(r)));
            clip.y1 = std::min(clip.y1, static_cast<int>(std::round(b)));
            return;
        }
        // Part pixels at the edges: the clip keeps their coverage.
        ClipToShape(Polygon{{l, t}, {r, t}, {r, b}, {l, b}});
    }
    void ClipRoundRect(const TRectF& rc, double rx, double ry) override {
        if (rc.Width() <= 0 || rc.Height() <= 0) {
            m_state.clip.x1 = m_state.clip.x0;
            return;
        }
        if (rx <= 0 || ry <= 0) {
            ClipRect(rc);
            return;
        }
        ClipToShape(RoundRectPolygon(DevX(rc.left), DevY(rc.top), DevX(rc.right), DevY(rc.bottom),
                                     rx * m_dScale, ry * m_dScale));
    }

    void Clear() override {
        const TClip& clip = m_state.clip;
        for (int y = clip.y0; y < clip.y1; ++y) {
            uint8_t* pRow = m_pPixels + static_cast<size_t>(y) * m_nStride;
            if (!clip.pMask) {
                std::memset(pRow + static_cast<size_t>(clip.x0) * 4, 0,
                            static_cast<size_t>(clip.x1 - clip.x0) * 4);
                continue;
            }
            const CMaskRow pMask = MaskRow(y);
            for (int x = clip.x0; x < clip.x1; ++x) {
                const unsigned nKeep = 255 - pMask[x];
                uint8_t* p = pRow + static_cast<size_t>(x) * 4;
                for (int c = 0; c < 4; ++c) p[c] = Div255(p[c] * nKeep);
            }
        }
    }
    void FillRect(const TRectF& rc, ARGBCOLOR color) override {
        if ((color >> 24) == 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        const uint32_t nColour = Premultiplied(color);
        CoverRect(rc, [&](int y, int x0, int x1, const uint8_t* pCover) {
            BlendRow(y, x0, x1, pCover, nColour);
        });
    }
    void FillGradient(const TRectF& rc, ARGBCOLOR first, ARGBCOLOR second,
                      bool bVertical) override {
        if (rc.Width() <= 0 || rc.Height() <= 0) return;
        // Each pixel takes the colour at its centre, the straight colours mixed in
        // proportion and then premultiplied; before the first centre and past the
        // last the end colours hold.
        const double dStart = bVertical ? DevY(rc.top) : DevX(rc.left);
        const double dLength = (bVertical ? rc.Height() : rc.Width()) * m_dScale;
        auto colourAt = [&](int n) {
            const double t = std::clamp((n + 0.5 - dStart) / dLength, 0.0, 1.0);
            ARGBCOLOR mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const double a = (first >> shift) & 0xFF;
                const double b = (second >> shift) & 0xFF;
                mixed |= static_cast<ARGBCOLOR>(std::lround(a + (b - a) * t)) << shift;
            }
            return Premultiplied(mixed);
        };
        const TClip& clip = m_state.clip;
        if (bVertical) {
            CoverRect(rc, [&](int y, int x0, int x1, const uint8_t* pCover) {
                BlendRow(y, x0, x1, pCover, colourAt(y));
            });
            return;
        }
        // Across: the colours of the columns, once.
        const int nFrom = std::max(clip.x0, static_cast<int>(std::floor(DevX(rc.left))));
        const int nTo = std::min(clip.x1, static_cast<int>(std::ceil(DevX(rc.right))));
        if (nFrom >= nTo) return;
        m_vecColumns.resize(static_cast<size_t>(nTo - nFrom));
        for (int x = nFrom; x < nTo; ++x)
            m_vecColumns[static_cast<size_t>(x - nFrom)] = colourAt(x);
        CoverRect(rc, [&](int y, int x0, int x1, const uint8_t* pCover) {
            uint8_t* pRow = m_pPixels + static_cast<size_t>(y) * m_nStride;
            const CMaskRow pMask = MaskRow(y);
            for (int x = std::max(x0, nFrom); x < std::min(x1, nTo); ++x) {
                unsigned nCover = pCover[x - x0];
                if (pMask) nCover = Div255(nCover * pMask[x]);
                BlendPixel(pRow + static_cast<size_t>(x) * 4,
                           m_vecColumns[static_cast<size_t>(x - nFrom)], nCover);
            }
        });
    }
    void FillRoundRect(const TRectF& rc, double rx, double ry, ARGBCOLOR color) override {
        if ((color >> 24) == 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        FillShapes({RoundRectPolygon(DevX(rc.left), DevY(rc.top), DevX(rc.right), DevY(rc.bottom),
                                     rx * m_dScale, ry * m_dScale)},
                   false, Premultiplied(color));
    }
    void StrokeRoundRect(const TRectF& rc, double rx, double ry, double dWidth,
                         ARGBCOLOR color) override {
        if ((color >> 24) == 0 || dWidth <= 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        // The band the line covers: outside, the corners grow by half the width
        // (square ones stay square, as a mitred join); inside they shrink.
        const double h = dWidth / 2;
        std::vector<Polygon> vecBand;
        vecBand.push_back(RoundRectPolygon(DevX(rc.left - h), DevY(rc.top - h), DevX(rc.right + h),
                                           DevY(rc.bottom + h), (rx > 0 ? rx + h : 0) * m_dScale,
                                           (ry > 0 ? ry + h : 0) * m_dScale));
        if (rc.Width() > dWidth && rc.Height() > dWidth)
            vecBand.push_back(RoundRectPolygon(
                DevX(rc.left + h), DevY(rc.top + h), DevX(rc.right - h), DevY(rc.bottom - h),
                std::max(0.0, rx - h) * m_dScale, std::max(0.0, ry - h) * m_dScale));
        FillShapes(vecBand, true, Premultiplied(color));
    }

    void MoveTo(double x, double y) override {
        m_vecFigures.push_back(TFigure{Polygon{Dev(x, y)}, false});
    }
    void LineTo(double x, double y) override {
        if (m_vecFigures.empty() || m_vecFigures.back().bClosed) {
            MoveTo(x, y);
            return;
        }
        m_vecFigures.back().points.push_back(Dev(x, y));
    }
    void Arc(double cx, double cy, double r, double a0, double a1) override {
        if (!(r > 0) || !std::isfinite(r) || !std::isfinite(a0) || !std::isfinite(a1)) {
            LineTo(cx, cy);
            return;
        }
        double dSweep = a1 - a0;
        while (dSweep < 0) dSweep += 2 * kPi;
        dSweep = std::min(dSweep, 2 * kPi);
        // Joined to the current point by a line: the arc's first point follows it.
        if (m_vecFigures.empty() || m_vecFigures.back().bClosed) m_vecFigures.push_back(TFigure{});
        const TPointD c = Dev(cx, cy);
        AppendArc(m_vecFigures.back().points, c.x, c.y, r * m_dScale, r * m_dScale, a0, dSweep);
    }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        if (m_vecFigures.empty() || m_vecFigures.back().bClosed) MoveTo(x1, y1);
        Polygon& pts = m_vecFigures.back().points;
        const TPointD p0 = pts.back();
        const TPointD p1 = Dev(x1, y1);
        const TPointD p2 = Dev(x2, y2);
        const TPointD p3 = Dev(x3, y3);
        // Enough straight pieces that none strays more than the flatness.
        const double dBend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                      std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const int n =
            std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * dBend / kFlatness))), 1, 1024);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const double u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            pts.push_back(TPointD{a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                                  a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
    void ClosePath() override {
        if (m_vecFigures.empty() || m_vecFigures.back().bClosed) return;
        m_vecFigures.back().bClosed = true;
    }
    void FillPath(ARGBCOLOR color) override {
        std::vector<TFigure> vecFigures = std::move(m_vecFigures);
        m_vecFigures.clear();
        if ((color >> 24) == 0) return;
        // Every figure is closed for filling.
        std::vector<Polygon> vecPolygons;
        for (TFigure& figure : vecFigures)
            if (figure.points.size() > 2) vecPolygons.push_back(std::move(figure.points));
        if (!vecPolygons.empty()) FillShapes(vecPolygons, false, Premultiplied(color));
    }
    void StrokePath(double dWidth, ARGBCOLOR color, ELineStyle eStyle) override {
        std::vector<TFigure> vecFigures = std::move(m_vecFigures);
        m_vecFigures.clear();
        if ((color >> 24) == 0 || !(dWidth > 0) || !std::isfinite(dWidth)) return;
        std::vector<Polygon> vecPieces;
        for (const TFigure& figure : vecFigures)
            StrokeFigure(figure.points, figure.bClosed, dWidth * m_dScale / 2,
                         eStyle == ELineStyle::Round, vecPieces);
        if (!vecPieces.empty()) FillShapes(vecPieces, false, Premultiplied(color));
    }

    void DrawImage(const IRenderImage& image, const TRectF& rcSource, const TRectF& rcDest,
                   double dAlpha) override {
        const auto& img = static_cast<const CGdipImage&>(image);
        if (!(dAlpha > 0) || rcDest.Width() <= 0 || rcDest.Height() <= 0) return;
        dAlpha = std::min(dAlpha, 1.0);
        // The part of the image, within it, in whole pixels.
        const int sx = std::clamp(static_cast<int>(std::lround(rcSource.left)), 0, img.Width());
        const int sy = std::clamp(static_cast<int>(std::lround(rcSource.top)), 0, img.Height());
        const int sr = std::clamp(static_cast<int>(std::lround(rcSource.right)), sx, img.Width());
        const int sb = std::clamp(static_cast<int>(std::lround(rcSource.bottom)), sy, img.Height());
        if (sr <= sx || sb <= sy) return;

        auto same = [](double a, double b) { return std::fabs(a - b) < 0.01; };
        if (same(rcDest.Width() * m_dScale, sr - sx) && same(rcDest.Height() * m_dScale, sb - sy)) {
            // One to one: copied in device pixels, unfiltered.
            CopyImage(img, sx, sy, sr - sx, sb - sy,
                      static_cast<int>(std::round(DevX(rcDest.left))),
                      static_cast<int>(std::round(DevY(rcDest.top))), dAlpha);
            return;
        }

        ScaleImage(img, sx, sy, sr - sx, sb - sy, rcDest, dAlpha);
    }

    bool DrawText(const TRectF& rc, const std::wstring& strText, HFONT hFont, ARGBCOLOR color,
                  UINT nFlags, SIZE* pNeeded) override {
        const uint32_t nColour = Premultiplied(color);
        const gdip::LineDrawer drawer = [&](const std::wstring& strLine, double x, double y,
                                            double dWidth, double dLineHeight, Gdiplus::Font* pFont,
                                            const Gdiplus::RectF& rcClip) {
            if ((nColour >> 24) == 0) return;
            // The cell's corner in device pixels, its fraction to a quarter pixel.
            const double dx = DevX(x), dy = DevY(y);
            int ix = static_cast<int>(std::floor(dx));
            int iy = static_cast<int>(std::floor(dy));
            int qx = static_cast<int>(std::lround((dx - ix) * 4));
            int qy = static_cast<int>(std::lround((dy - iy) * 4));
            if (qx == 4) ++ix, qx = 0;
            if (qy == 4) ++iy, qy = 0;
            const TTextMask* pMask =
                TextMask(strLine, pFont, m_dScale, qx, qy, dWidth, dLineHeight);
            if (!pMask) return;
            // Pixels whose centres are in the text's clip, within the canvas' clip.
            auto first = [](double v) { return static_cast<int>(std::ceil(v - 0.5)); };
            const TClip& clip = m_state.clip;
            const int mx = ix - pMask->nPad;
            const int my = iy - pMask->nPad;
            const int x0 = std::max({clip.x0, first(DevX(rcClip.X)), mx});
            const int x1 =
                std::min({clip.x1, first(DevX(rcClip.X + rcClip.Width)), mx + pMask->nWidth});
            const int y0 = std::max({clip.y0, first(DevY(rcClip.Y)), my});
            const int y1 =
                std::min({clip.y1, first(DevY(rcClip.Y + rcClip.Height)), my + pMask->nHeight});
            for (int yy = y0; yy < y1; ++yy) {
                const uint8_t* pCover =
                    pMask->vecCover.data() + static_cast<size_t>(yy - my) * pMask->nWidth;
                uint8_t* pRow = m_pPixels + static_cast<size_t>(yy) * m_nStride;
                const CMaskRow pClipRow = MaskRow(yy);
                for (int xx = x0; xx < x1; ++xx) {
                    unsigned nCover = pCover[xx - mx];
                    if (nCover == 0) continue;
                    if (pClipRow) nCover = Div255(nCover * pClipRow[xx]);
                    BlendPixel(pRow + static_cast<size_t>(xx) * 4, nColour, nCover);
                }
            }
        };
        return gdip::LayoutText(m_pGraphics.get(), ToGdip(rc), strText, hFont, color, nFlags, true,
                                pNeeded, &drawer);
    }

private:
    struct TState {
        double dx = 0;  // translation, layout pixels
        double dy = 0;
        TClip clip;
    };
    struct TFigure {
        Polygon points;  // device pixels
        bool bClosed = false;
    };

    double DevX(double x) const { return (x + m_state.dx) * m_dScale; }
    double DevY(double y) const { return (y + m_state.dy) * m_dScale; }
    TPointD Dev(double x, double y) const { return TPointD{DevX(x), DevY(y)}; }
    Polygon RectPolygon(const TRectF& rc) const {
        const double l = DevX(rc.left), t = DevY(rc.top), r = DevX(rc.right), b = DevY(rc.bottom);
        return Polygon{{l, t}, {r, t}, {r, b}, {l, b}};
    }
    CMaskRow MaskRow(int y) const {
        const TClip& clip = m_state.clip;
        if (!clip.pMask) return CMaskRow();
        return CMaskRow(clip.pMask->data() + static_cast<size_t>(y - clip.nMaskY) * clip.nMaskWidth,
                        clip.nMaskX);
    }

    // Narrows the clip to the inside of a shape (device pixels): the new mask is the
    // old one (or the clip's bounds) times the shape's coverage.
    void ClipToShape(const Polygon& shape) {
        TClip& clip = m_state.clip;
        // The new mask covers the part of the old bounds the shape can reach.
        double dMinX = 1e9, dMinY = 1e9, dMaxX = -1e9, dMaxY = -1e9;
        for (const TPointD& p : shape) {
            dMinX = std::min(dMinX, p.x);
            dMinY = std::min(dMinY, p.y);
            dMaxX = std::max(dMaxX, p.x);
            dMaxY = std::max(dMaxY, p.y);
        }
        const int mx0 = std::max(clip.x0, static_cast<int>(std::floor(std::max(dMinX, -1e9))));
        const int my0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(dMinY, -1e9))));
        const int mx1 = std::min(clip.x1, static_cast<int>(std::ceil(std::min(dMaxX, 1e9))));
        const int my1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(dMaxY, 1e9))));
        if (mx0 >= mx1 || my0 >= my1) {
            clip.x1 = clip.x0;
            clip.y1 = clip.y0;
            clip.pMask.reset();
            return;
        }
        const int nMaskWidth = mx1 - mx0;
        auto pMask = std::make_shared<std::vector<uint8_t>>(
            static_cast<size_t>(nMaskWidth) * static_cast<size_t>(my1 - my0), 0);
        int x0 = clip.x1, y0 = clip.y1, x1 = clip.x0, y1 = clip.y0;
        m_rasterizer.Run({shape}, false, clip, [&](int y, int rx0, int rx1, const uint8_t* pCover) {
            uint8_t* pOut = pMask->data() + static_cast<size_t>(y - my0) * nMaskWidth;
            const CMaskRow pOld = MaskRow(y);
            bool bAny = false;
            for (int x = rx0; x < rx1; ++x) {
                unsigned n = pCover[x - rx0];
                if (pOld) n = Div255(n * pOld[x]);
                pOut[x - mx0] = static_cast<uint8_t>(n);
                if (n) {
                    bAny = true;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                }
            }
            if (bAny) {
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
        });
        if (x0 >= x1 || y0 >= y1) {
            clip.x1 = clip.x0;
            clip.y1 = clip.y0;
            clip.pMask.reset();
            return;
        }
        clip = TClip{x0, y0, x1, y1, std::move(pMask), mx0, my0, nMaskWidth};
    }

    // The pixels an area of device pixels touches, within the clip's bounds (x0, y0,
    // x1, y1; empty when x0 >= x1 or y0 >= y1).
    std::array<int, 4> PixelsInClip(double l, double t, double r, double b) const {
        const TClip& clip = m_state.clip;
        return {std::max(clip.x0, static_cast<int>(std::floor(std::max(l, -1e9)))),
                std::max(clip.y0, static_cast<int>(std::floor(std::max(t, -1e9)))),
                std::min(clip.x1, static_cast<int>(std::ceil(std::min(r, 1e9)))),
                std::min(clip.y1, static_cast<int>(std::ceil(std::min(b, 1e9))))};
    }

    // The coverage of an axis-aligned rectangle (layout pixels) row by row within the
    // clip's bounds, as CRasterizer::Run gives it: exact, the edge pixels by the part
    // of them inside.
    template <typename RowFn>
    void CoverRect(const TRectF& rc, RowFn&& fnRow) {
        const double l = DevX(rc.left), t = DevY(rc.top), r = DevX(rc.right), b = DevY(rc.bottom);
        if (!(l < r) || !(t < b)) return;
        const auto [x0, y0, x1, y1] = PixelsInClip(l, t, r, b);
        if (x0 >= x1 || y0 >= y1) return;
        auto part = [](int n, double lo, double hi) {
            return std::clamp(std::min(n + 1.0, hi) - std::max(static_cast<double>(n), lo), 0.0,
                              1.0);
        };
        m_vecCoverFull.resize(static_cast<size_t>(x1 - x0));
        m_vecCoverPart.resize(static_cast<size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x)
            m_vecCoverFull[static_cast<size_t>(x - x0)] =
                static_cast<uint8_t>(std::lround(part(x, l, r) * 255));
        for (int y = y0; y < y1; ++y) {
            const double v = part(y, t, b);
            if (v >= 1) {
                fnRow(y, x0, x1, m_vecCoverFull.data());
                continue;
            }
            for (int x = x0; x < x1; ++x)
                m_vecCoverPart[static_cast<size_t>(x - x0)] =
                    static_cast<uint8_t>(std::lround(part(x, l, r) * v * 255));
            fnRow(y, x0, x1, m_vecCoverPart.data());
        }
    }

    // Source over of one premultiplied colour onto a row, by coverage and clip.
    void BlendRow(int y, int x0, int x1, const uint8_t* pCover, uint32_t nColour) {
        uint8_t* pRow = m_pPixels + static_cast<size_t>(y) * m_nStride;
        const CMaskRow pMask = MaskRow(y);
        const bool bOpaque = (nColour >> 24) == 255;
        for (int x = x0; x < x1; ++x) {
            unsigned nCover = pCover[x - x0];
            if (pMask) nCover = Div255(nCover * pMask[x]);
            uint8_t* p = pRow + static_cast<size_t>(x) * 4;
            if (nCover == 255 && bOpaque) {
                // A run of whole opaque pixels: plain stores.
                int xEnd = x + 1;
                while (xEnd < x1 && pCover[xEnd - x0] == 255 && (!pMask || pMask[xEnd] == 255))
                    ++xEnd;
                auto* p32 = reinterpret_cast<uint32_t*>(p);
                std::fill(p32, p32 + (xEnd - x), nColour);
                x = xEnd - 1;
                continue;
            }
            BlendPixel(p, nColour, nCover);
        }
    }

    void FillShapes(const std::vector<Polygon>& vecPolygons, bool bEvenOdd, uint32_t nColour) {
        m_rasterizer.Run(vecPolygons, bEvenOdd, m_state.clip,
                         [&](int y, int x0, int x1, const uint8_t* pCover) {
                             BlendRow(y, x0, x1, pCover, nColour);
                         });
    }

    // One source pixel's share in a destination pixel.
    struct TTap {
        int nIndex;
        float fWeight;
    };

    // How the destination pixels [nFrom, nTo) of an axis take from nLength source
    // pixels spread over the destination from dStart, dExtent long (device pixels):
    // enlarged, each mixes its two nearest source pixels (bilinear); reduced, it
    // averages the source pixels under it (box). Past the ends the edge pixels repeat,
    // so a part of an image never takes from its neighbours.
    static void AxisTaps(int nLength, double dStart, double dExtent, int nFrom, int nTo,
                         std::vector<size_t>& vecFirst, std::vector<TTap>& vecTaps) {
        vecFirst.clear();
        vecTaps.clear();
        const double dRatio = nLength / dExtent;  // source pixels per destination pixel
        for (int d = nFrom; d < nTo; ++d) {
            vecFirst.push_back(vecTaps.size());
            const double u = (d + 0.5 - dStart) * dRatio;
            if (dRatio <= 1) {
                const double c = u - 0.5;
                const double f = c - std::floor(c);
                const int i0 = static_cast<int>(std::floor(c));
                vecTaps.push_back(TTap{std::clamp(i0, 0, nLength - 1), static_cast<float>(1 - f)});
                vecTaps.push_back(TTap{std::clamp(i0 + 1, 0, nLength - 1), static_cast<float>(f)});
                continue;
            }
            const double lo = u - dRatio / 2;
            const double hi = u + dRatio / 2;
            for (int i = static_cast<int>(std::floor(lo)); i < static_cast<int>(std::ceil(hi));
                 ++i) {
                const double w = std::min(i + 1.0, hi) - std::max(static_cast<double>(i), lo);
                if (w > 0)
                    vecTaps.push_back(
                        TTap{std::clamp(i, 0, nLength - 1), static_cast<float>(w / dRatio)});
            }
        }
        vecFirst.push_back(vecTaps.size());
    }

    // The image's pixels (sx, sy, w, h) filtered over rcDest (layout pixels).
    void ScaleImage(const CGdipImage& img, int sx, int sy, int w, int h, const TRectF& rcDest,
                    double dAlpha) {
        const double l = DevX(rcDest.left), t = DevY(rcDest.top);
        const double r = DevX(rcDest.right), b = DevY(rcDest.bottom);
        const auto [x0, y0, x1, y1] = PixelsInClip(l, t, r, b);
        if (x0 >= x1 || y0 >= y1) return;
        std::vector<size_t> vecFirstX, vecFirstY;
        std::vector<TTap> vecTapsX, vecTapsY;
        AxisTaps(w, l, r - l, x0, x1, vecFirstX, vecTapsX);
        AxisTaps(h, t, b - t, y0, y1, vecFirstY, vecTapsY);
        // Every source row the destination needs, filtered across once.
        const size_t nCols = static_cast<size_t>(x1 - x0);
        int nRowFrom = h, nRowTo = 0;
        for (const TTap& tap : vecTapsY) {
            nRowFrom = std::min(nRowFrom, tap.nIndex);
            nRowTo = std::max(nRowTo, tap.nIndex + 1);
        }
        std::vector<float> vecAcross(static_cast<size_t>(nRowTo - nRowFrom) * nCols * 4, 0.f);
        for (int j = nRowFrom; j < nRowTo; ++j) {
            const uint8_t* pSrc = img.Row(sy + j) + static_cast<size_t>(sx) * 4;
            float* pOut = vecAcross.data() + static_cast<size_t>(j - nRowFrom) * nCols * 4;
            for (size_t d = 0; d < nCols; ++d) {
                float f[4] = {};
                for (size_t k = vecFirstX[d]; k < vecFirstX[d + 1]; ++k) {
                    const uint8_t* p = pSrc + static_cast<size_t>(vecTapsX[k].nIndex) * 4;
                    for (int c = 0; c < 4; ++c) f[c] += p[c] * vecTapsX[k].fWeight;
                }
                std::copy_n(f, 4, pOut + d * 4);
            }
        }
        const auto nAlpha = static_cast<unsigned>(std::lround(std::min(dAlpha, 1.0) * 255));
        CoverRect(rcDest, [&](int y, int rx0, int rx1, const uint8_t* pCover) {
            uint8_t* pRow = m_pPixels + static_cast<size_t>(y) * m_nStride;
            const CMaskRow pMask = MaskRow(y);
            const size_t nRow = static_cast<size_t>(y - y0);
            for (int x = rx0; x < rx1; ++x) {
                unsigned nCover = Div255(pCover[x - rx0] * nAlpha);
                if (pMask) nCover = Div255(nCover * pMask[x]);
                if (nCover == 0) continue;
                const size_t d = static_cast<size_t>(x - x0);
                float f[4] = {};
                for (size_t k = vecFirstY[nRow]; k < vecFirstY[nRow + 1]; ++k) {
                    const float* p =
                        vecAcross.data() +
                        (static_cast<size_t>(vecTapsY[k].nIndex - nRowFrom) * nCols + d) * 4;
                    for (int c = 0; c < 4; ++c) f[c] += p[c] * vecTapsY[k].fWeight;
                }
                const auto a = static_cast<unsigned>(std::clamp(f[3] + 0.5f, 0.f, 255.f));
                uint32_t nSrc = a << 24;
                for (int c = 0; c < 3; ++c)
                    nSrc |=
                        static_cast<uint32_t>(std::clamp(f[c] + 0.5f, 0.f, static_cast<float>(a)))
                        << (8 * c);
                BlendPixel(pRow + static_cast<size_t>(x) * 4, nSrc, nCover);
            }
        });
    }

    // The image's pixels (sx, sy, w, h) over the canvas' at (dx, dy), device pixels.
    void CopyImage(const CGdipImage& img, int sx, int sy, int w, int h, int dx, int dy,
                   double dAlpha) {
        const TClip& clip = m_state.clip;
        const int x0 = std::max(clip.x0, dx);
        const int x1 = std::min(clip.x1, dx + w);
        const int y0 = std::max(clip.y0, dy);
        const int y1 = std::min(clip.y1, dy + h);
        const auto nAlpha = static_cast<unsigned>(std::lround(dAlpha * 255));
        if (nAlpha == 0) return;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* pSrc = img.Row(sy + y - dy) + static_cast<size_t>(sx + x0 - dx) * 4;
            uint8_t* pDst =
                m_pPixels + static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x0) * 4;
            const CMaskRow pMask = MaskRow(y);
            for (int x = x0; x < x1; ++x, pSrc += 4, pDst += 4) {
                unsigned nCover = nAlpha;
                if (pMask) nCover = Div255(nCover * pMask[x]);
                if (nCover == 255 && pSrc[3] == 255) {
                    std::memcpy(pDst, pSrc, 4);
                    continue;
                }
                uint32_t nSrc = 0;
                std::memcpy(&nSrc, pSrc, 4);
                if (nSrc != 0) BlendPixel(pDst, nSrc, nCover);
            }
        }
    }

    uint8_t* m_pPixels;
    int m_nWidth;
    int m_nHeight;
    int m_nStride;
    double m_dScale;
    Gdiplus::Bitmap m_bitmap;
    std::unique_ptr<Gdiplus::Graphics> m_pGraphics;
    TState m_state;
    std::vector<TState> m_vecStates;
    std::vector<TFigure> m_vecFigures;  // the path being built
    CRasterizer m_rasterizer;
    std::vector<uint32_t> m_vecColumns;   // scratch: a horizontal gradient's colours
    std::vector<uint8_t> m_vecCoverFull;  // scratch: a rectangle's rows
    std::vector<uint8_t> m_vecCoverPart;
};

bool FindPngEncoder(CLSID* pClsid) {
    UINT nCount = 0;
    UINT nBytes = 0;
    if (Gdiplus::GetImageEncodersSize(&nCount, &nBytes) != Gdiplus::Ok || nBytes == 0) return false;
    std::vector<uint8_t> vecBuffer(nBytes);
    auto* pCodecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(vecBuffer.data());
    if (Gdiplus::GetImageEncoders(nCount, nBytes, pCodecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < nCount; ++i) {
        if (pCodecs[i].FormatID == Gdiplus::ImageFormatPNG) {
            *pClsid = pCodecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<ICanvas> CreatePixelCanvas(uint8_t* pPixels, int nWidth, int nHeight, int nStride,
                                           double dScale) {
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nStride < nWidth * 4 || nStride % 4 != 0 ||
        !(dScale > 0) || !gdip::EnsureStarted())
        return nullptr;
    auto pCanvas = std::make_unique<CGdipCanvas>(pPixels, nWidth, nHeight, nStride, dScale);
    if (!pCanvas->Valid()) return nullptr;
    return pCanvas;
}

std::unique_ptr<IRenderImage> LoadPngImage(const std::string& strHostPath, double dScale) {
    if (!gdip::EnsureStarted()) return nullptr;
    const std::wstring strPath = platform::FromUtf8(strHostPath);
    if (strPath.empty()) return nullptr;
    Gdiplus::Bitmap file(strPath.c_str());
    if (file.GetLastStatus() != Gdiplus::Ok) return nullptr;
    GUID format = {};
    if (file.GetRawFormat(&format) != Gdiplus::Ok || format != Gdiplus::ImageFormatPNG)
        return nullptr;
    const int w = static_cast<int>(file.GetWidth());
    const int h = static_cast<int>(file.GetHeight());
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return nullptr;
    std::vector<uint8_t> vecPixels = AllocatePixels(w, h);
    if (vecPixels.empty()) return nullptr;
    // Decoded straight into our memory, premultiplied.
    Gdiplus::BitmapData data = {};
    data.Width = static_cast<UINT>(w);
    data.Height = static_cast<UINT>(h);
    data.Stride = w * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = vecPixels.data();
    Gdiplus::Rect rc(0, 0, w, h);
    if (file.LockBits(&rc, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return nullptr;
    file.UnlockBits(&data);
    return std::make_unique<CGdipImage>(std::move(vecPixels), w, h, dScale);
}

std::unique_ptr<IRenderImage> CreateImageFromPixels(const uint8_t* pPixels, int nWidth, int nHeight,
                                                    int nStride, double dScale) {
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nWidth > kMaxImageSide ||
        nHeight > kMaxImageSide || nStride < nWidth * 4 || !gdip::EnsureStarted())
        return nullptr;
    std::vector<uint8_t> vecPixels = AllocatePixels(nWidth, nHeight);
    if (vecPixels.empty()) return nullptr;
    for (int y = 0; y < nHeight; ++y)
        std::copy_n(pPixels + static_cast<size_t>(y) * nStride, static_cast<size_t>(nWidth) * 4,
                    vecPixels.data() + static_cast<size_t>(y) * nWidth * 4);
    return std::make_unique<CGdipImage>(std::move(vecPixels), nWidth, nHeight, dScale);
}

bool SavePixelsAsPng(const std::string& strHostPath, const uint8_t* pPixels, int nWidth,
                     int nHeight, int nStride) {
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nStride < nWidth * 4 || nStride % 4 != 0 ||
        !gdip::EnsureStarted())
        return false;
    const std::wstring strPath = platform::FromUtf8(strHostPath);
    CLSID clsid = {};
    if (strPath.empty() || !FindPngEncoder(&clsid)) return false;
    // The encoder only reads the pixels.
    Gdiplus::Bitmap bitmap(nWidth, nHeight, nStride, PixelFormat32bppPARGB,
                           const_cast<uint8_t*>(pPixels));
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
    return bitmap.Save(strPath.c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

}  // namespace DuiLib
