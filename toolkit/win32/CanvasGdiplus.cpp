// The drawing interface on GDI+: a canvas over the caller's premultiplied BGRA
// memory (a PARGB bitmap over that memory), PNG images through GDI+'s codecs.
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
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

Gdiplus::Color ToColor(ARGBCOLOR color) {
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(color));
}

Gdiplus::RectF ToGdip(const TRectF& rc) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rc.left), static_cast<Gdiplus::REAL>(rc.top),
                          static_cast<Gdiplus::REAL>(rc.Width()),
                          static_cast<Gdiplus::REAL>(rc.Height()));
}

Gdiplus::PointF Pt(double x, double y) {
    return Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
}

// A rectangle with elliptic corners of radii rx, ry (clamped to half the sides).
void AddRoundRect(Gdiplus::GraphicsPath& path, const TRectF& rc, double rx, double ry) {
    rx = std::min(std::max(rx, 0.0), rc.Width() / 2);
    ry = std::min(std::max(ry, 0.0), rc.Height() / 2);
    if (rx <= 0 || ry <= 0) {
        path.AddRectangle(ToGdip(rc));
        return;
    }
    const auto w = static_cast<Gdiplus::REAL>(2 * rx);
    const auto h = static_cast<Gdiplus::REAL>(2 * ry);
    const auto l = static_cast<Gdiplus::REAL>(rc.left);
    const auto t = static_cast<Gdiplus::REAL>(rc.top);
    const auto r = static_cast<Gdiplus::REAL>(rc.right);
    const auto b = static_cast<Gdiplus::REAL>(rc.bottom);
    path.StartFigure();
    path.AddArc(l, t, w, h, 180, 90);
    path.AddArc(r - w, t, w, h, 270, 90);
    path.AddArc(r - w, b - h, w, h, 0, 90);
    path.AddArc(l, b - h, w, h, 90, 90);
    path.CloseFigure();
}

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

    // A bitmap over the image's pixels x, y, w, h (no copy), valid while the image is.
    std::unique_ptr<Gdiplus::Bitmap> Part(int x, int y, int w, int h) const {
        auto* p = const_cast<uint8_t*>(m_vecPixels.data()) + static_cast<size_t>(y) * Stride() +
                  static_cast<size_t>(x) * 4;
        auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Stride(), PixelFormat32bppPARGB, p);
        if (pBitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
        return pBitmap;
    }

private:
    int Stride() const { return m_nWidth * 4; }

    std::vector<uint8_t> m_vecPixels;  // premultiplied BGRA, rows of Stride() bytes
    int m_nWidth;
    int m_nHeight;
    double m_dScale;
};

class CGdipCanvas final : public ICanvas {
public:
    CGdipCanvas(uint8_t* pPixels, int nWidth, int nHeight, int nStride, double dScale)
        : m_pPixels(pPixels),
          m_nWidth(nWidth),
          m_nHeight(nHeight),
          m_nStride(nStride),
          m_dScale(dScale),
          m_bitmap(nWidth, nHeight, nStride, PixelFormat32bppPARGB, pPixels),
          m_path(Gdiplus::FillModeWinding) {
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
    void Flush() override { m_pGraphics->Flush(Gdiplus::FlushIntentionSync); }
    // The bitmap draws straight into the caller's memory and keeps no copy of it.
    void MarkDirty() override {}

    void Save() override { m_vecStates.push_back(m_pGraphics->Save()); }
    void Restore() override {
        if (m_vecStates.empty()) return;
        m_pGraphics->Restore(m_vecStates.back());
        m_vecStates.pop_back();
    }
    void Translate(double dx, double dy) override {
        m_pGraphics->TranslateTransform(static_cast<Gdiplus::REAL>(dx),
                                        static_cast<Gdiplus::REAL>(dy));
    }
    void ClipRect(const TRectF& rc) override {
        m_pGraphics->SetClip(ToGdip(rc), Gdiplus::CombineModeIntersect);
    }
    void ClipRoundRect(const TRectF& rc, double rx, double ry) override {
        Gdiplus::GraphicsPath path;
        AddRoundRect(path, rc, rx, ry);
        m_pGraphics->SetClip(&path, Gdiplus::CombineModeIntersect);
    }

    void Clear() override { m_pGraphics->Clear(Gdiplus::Color(0, 0, 0, 0)); }
    void FillRect(const TRectF& rc, ARGBCOLOR color) override {
        if ((color >> 24) == 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        Gdiplus::SolidBrush brush(ToColor(color));
        m_pGraphics->FillRectangle(&brush, ToGdip(rc));
    }
    void FillGradient(const TRectF& rc, ARGBCOLOR first, ARGBCOLOR second,
                      bool bVertical) override {
        if (rc.Width() <= 0 || rc.Height() <= 0) return;
        const Gdiplus::RectF rcBrush = ToGdip(rc);
        Gdiplus::LinearGradientBrush brush(rcBrush, ToColor(first), ToColor(second),
                                           bVertical ? Gdiplus::LinearGradientModeVertical
                                                     : Gdiplus::LinearGradientModeHorizontal);
        // The brush repeats past its rectangle, and anti-aliased edge pixels sample
        // just outside it: mirrored, they get the near end's colour, not the far one's.
        brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        brush.SetGammaCorrection(FALSE);
        m_pGraphics->FillRectangle(&brush, rcBrush);
    }
    void FillRoundRect(const TRectF& rc, double rx, double ry, ARGBCOLOR color) override {
        if ((color >> 24) == 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        Gdiplus::GraphicsPath path(Gdiplus::FillModeWinding);
        AddRoundRect(path, rc, rx, ry);
        Gdiplus::SolidBrush brush(ToColor(color));
        m_pGraphics->FillPath(&brush, &path);
    }
    void StrokeRoundRect(const TRectF& rc, double rx, double ry, double dWidth,
                         ARGBCOLOR color) override {
        if ((color >> 24) == 0 || dWidth <= 0 || rc.Width() <= 0 || rc.Height() <= 0) return;
        // The band the line covers, filled: a pen drawn without anti-aliasing (as
        // some GDI+ builds do) places thin lines a pixel off and drops sides, a fill
        // keeps to its edges. Outside, the corners grow by half the width (square
        // ones stay square, as a mitred join); inside they shrink.
        const double h = dWidth / 2;
        Gdiplus::GraphicsPath band(Gdiplus::FillModeAlternate);
        AddRoundRect(band, TRectF{rc.left - h, rc.top - h, rc.right + h, rc.bottom + h},
                     rx > 0 ? rx + h : 0, ry > 0 ? ry + h : 0);
        if (rc.Width() > dWidth && rc.Height() > dWidth)
            AddRoundRect(band, TRectF{rc.left + h, rc.top + h, rc.right - h, rc.bottom - h},
                         std::max(0.0, rx - h), std::max(0.0, ry - h));
        Gdiplus::SolidBrush brush(ToColor(color));
        m_pGraphics->FillPath(&brush, &band);
    }

    void MoveTo(double x, double y) override {
        m_path.StartFigure();
        m_ptCurrent = Pt(x, y);
        m_ptFigureStart = m_ptCurrent;
        m_bHasPoint = true;
    }
    void LineTo(double x, double y) override {
        if (!m_bHasPoint) {
            MoveTo(x, y);
            return;
        }
        const Gdiplus::PointF pt = Pt(x, y);
        m_path.AddLine(m_ptCurrent, pt);
        m_ptCurrent = pt;
    }
    void Arc(double cx, double cy, double r, double a0, double a1) override {
        if (!(r > 0) || !std::isfinite(r) || !std::isfinite(a0) || !std::isfinite(a1)) {
            LineTo(cx, cy);
            return;
        }
        double dSweep = a1 - a0;
        while (dSweep < 0) dSweep += 2 * kPi;
        dSweep = std::min(dSweep, 2 * kPi);
        const Gdiplus::PointF ptStart = Pt(cx + r * std::cos(a0), cy + r * std::sin(a0));
        if (m_bHasPoint) {
            if (std::fabs(ptStart.X - m_ptCurrent.X) > 1e-6f ||
                std::fabs(ptStart.Y - m_ptCurrent.Y) > 1e-6f)
                m_path.AddLine(m_ptCurrent, ptStart);
        } else {
            m_path.StartFigure();
            m_ptFigureStart = ptStart;
            m_bHasPoint = true;
        }
        // GDI+ takes degrees, clockwise on screen like ours.
        m_path.AddArc(static_cast<Gdiplus::REAL>(cx - r), static_cast<Gdiplus::REAL>(cy - r),
                      static_cast<Gdiplus::REAL>(2 * r), static_cast<Gdiplus::REAL>(2 * r),
                      static_cast<Gdiplus::REAL>(a0 * 180 / kPi),
                      static_cast<Gdiplus::REAL>(dSweep * 180 / kPi));
        m_ptCurrent = Pt(cx + r * std::cos(a0 + dSweep), cy + r * std::sin(a0 + dSweep));
    }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        if (!m_bHasPoint) MoveTo(x1, y1);
        const Gdiplus::PointF pt = Pt(x3, y3);
        m_path.AddBezier(m_ptCurrent, Pt(x1, y1), Pt(x2, y2), pt);
        m_ptCurrent = pt;
    }
    void ClosePath() override {
        if (!m_bHasPoint) return;
        m_path.CloseFigure();
        m_ptCurrent = m_ptFigureStart;
    }
    void FillPath(ARGBCOLOR color) override {
        if ((color >> 24) != 0 && m_path.GetPointCount() > 0) {
            Gdiplus::SolidBrush brush(ToColor(color));
            m_pGraphics->FillPath(&brush, &m_path);
        }
        ResetPath();
    }
    void StrokePath(double dWidth, ARGBCOLOR color, ELineStyle eStyle) override {
        if ((color >> 24) != 0 && dWidth > 0 && m_path.GetPointCount() > 0) {
            Gdiplus::Pen pen(ToColor(color), static_cast<Gdiplus::REAL>(dWidth));
            if (eStyle == ELineStyle::Round) {
                pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
                pen.SetLineJoin(Gdiplus::LineJoinRound);
            } else {
                pen.SetLineCap(Gdiplus::LineCapFlat, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat);
                pen.SetLineJoin(Gdiplus::LineJoinMiter);
            }
            m_pGraphics->DrawPath(&pen, &m_path);
        }
        ResetPath();
    }

    void DrawImage(const IRenderImage& image, const TRectF& rcSource, const TRectF& rcDest,
                   double dAlpha) override {
        const auto& img = static_cast<const CGdipImage&>(image);
        if (!(dAlpha > 0) || rcDest.Width() <= 0 || rcDest.Height() <= 0) return;
        // The part of the image, within it, in whole pixels.
        const int sx = std::clamp(static_cast<int>(std::lround(rcSource.left)), 0, img.Width());
        const int sy = std::clamp(static_cast<int>(std::lround(rcSource.top)), 0, img.Height());
        const int sr = std::clamp(static_cast<int>(std::lround(rcSource.right)), sx, img.Width());
        const int sb = std::clamp(static_cast<int>(std::lround(rcSource.bottom)), sy, img.Height());
        if (sr <= sx || sb <= sy) return;
        // The part as its own bitmap: filtering near its edges then repeats the edge
        // pixels instead of bleeding in the neighbouring parts of the image.
        std::unique_ptr<Gdiplus::Bitmap> pPart = img.Part(sx, sy, sr - sx, sb - sy);
        if (!pPart) return;

        Gdiplus::Matrix m;
        m_pGraphics->GetTransform(&m);
        Gdiplus::REAL e[6] = {};
        m.GetElements(e);
        auto same = [](double a, double b) { return std::fabs(a - b) < 0.01; };
        const bool bOneToOne = e[1] == 0 && e[2] == 0 && same(rcDest.Width() * e[0], sr - sx) &&
                               same(rcDest.Height() * e[3], sb - sy);

        Gdiplus::ImageAttributes attrs;
        attrs.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        if (dAlpha < 1) {
            Gdiplus::ColorMatrix cm = {};
            for (int i = 0; i < 5; ++i) cm.m[i][i] = 1;
            cm.m[3][3] = static_cast<Gdiplus::REAL>(dAlpha);
            attrs.SetColorMatrix(&cm, Gdiplus::ColorMatrixFlagsDefault,
                                 Gdiplus::ColorAdjustTypeBitmap);
        }
        const Gdiplus::InterpolationMode eOld = m_pGraphics->GetInterpolationMode();
        if (bOneToOne) {
            // Copied in device pixels, without the scale: nearest-neighbour sampling
            // through a scaled transform may pick a neighbouring source pixel.
            m_pGraphics->ResetTransform();
            m_pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            const Gdiplus::RectF rcDevice(
                static_cast<Gdiplus::REAL>(std::round(rcDest.left * e[0] + e[4])),
                static_cast<Gdiplus::REAL>(std::round(rcDest.top * e[3] + e[5])),
                static_cast<Gdiplus::REAL>(sr - sx), static_cast<Gdiplus::REAL>(sb - sy));
            m_pGraphics->DrawImage(pPart.get(), rcDevice, 0, 0, rcDevice.Width, rcDevice.Height,
                                   Gdiplus::UnitPixel, &attrs);
            m_pGraphics->SetTransform(&m);
        } else {
            m_pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
            m_pGraphics->DrawImage(pPart.get(), ToGdip(rcDest), 0, 0,
                                   static_cast<Gdiplus::REAL>(sr - sx),
                                   static_cast<Gdiplus::REAL>(sb - sy), Gdiplus::UnitPixel, &attrs);
        }
        m_pGraphics->SetInterpolationMode(eOld);
    }

    bool DrawText(const TRectF& rc, const std::wstring& strText, HFONT hFont, ARGBCOLOR color,
                  UINT nFlags, SIZE* pNeeded) override {
        return gdip::LayoutText(m_pGraphics.get(), ToGdip(rc), strText, hFont, color, nFlags, true,
                                pNeeded);
    }

private:
    void ResetPath() {
        m_path.Reset();
        m_path.SetFillMode(Gdiplus::FillModeWinding);
        m_bHasPoint = false;
    }

    uint8_t* m_pPixels;
    int m_nWidth;
    int m_nHeight;
    int m_nStride;
    double m_dScale;
    Gdiplus::Bitmap m_bitmap;
    std::unique_ptr<Gdiplus::Graphics> m_pGraphics;
    std::vector<Gdiplus::GraphicsState> m_vecStates;
    Gdiplus::GraphicsPath m_path;
    bool m_bHasPoint = false;
    Gdiplus::PointF m_ptCurrent;
    Gdiplus::PointF m_ptFigureStart;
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
