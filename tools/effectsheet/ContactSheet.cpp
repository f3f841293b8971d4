/*
 * Draws a contact sheet of window effects: for each effect number from nFirst to nLast and each
 * selected mode (show, then hide), it runs the effect over one picture and lays out a labelled
 * strip of thumbnails picked evenly from its frames. Write loads or generates the picture as
 * straight-alpha pixels and sizes one white canvas from the options. It then creates the two label
 * fonts, draws the rows in order, frees the fonts and saves the canvas as a PNG. DrawRow and
 * DrawLabel read those member fonts, so they are only called while Write runs.
 */
#include "tools/effectsheet/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>

#include "effects/PixelOps.h"
#include "effects/WndEffect.h"
#ifndef _WIN32
#include "toolkit/Gdi.h"  // DeleteObject of the cairo/Pango back end's fonts
#endif

using namespace DuiLib;

namespace {

// A face both targets have (Windows programs under Wine see the host's fonts).
const wchar_t* const kFontFamily = L"DejaVu Sans";

// What each number is, for the row labels.
const char* ClassOf(int n) {
    struct Range {
        int nFirst, nLast;
        const char* pName;
    };
    // Bounds are inclusive and searched in order; a number outside 2 to 85 yields "?".
    static const Range RANGES[] = {{2, 5, "Flip"},         {6, 6, "Mosaic"},
                                   {7, 10, "Slide"},       {11, 12, "BandSlide"},
                                   {13, 14, "Blinds"},     {15, 16, "SepcialBlinds"},
                                   {17, 20, "Scan"},       {21, 24, "InertiaSlide"},
                                   {25, 25, "Fade"},       {26, 26, "Zoom"},
                                   {27, 27, "Shrink"},     {28, 28, "Swing"},
                                   {29, 29, "Funnel"},     {30, 30, "Noise"},
                                   {31, 34, "Cube"},       {35, 38, "GradualErase"},
                                   {39, 42, "Push"},       {43, 43, "Dissolve"},
                                   {44, 44, "Curtain"},    {45, 48, "Triangularprism"},
                                   {49, 52, "CubeInside"}, {53, 56, "Spatialmotion"},
                                   {57, 57, "PatchFlip"},  {58, 61, "SpatialRotate"},
                                   {62, 62, "Door"},       {63, 63, "WhirlPool"},
                                   {64, 64, "Scatter"},    {65, 65, "ColorFade"},
                                   {66, 73, "DampSlide"},  {74, 74, "ClockWipe"},
                                   {75, 75, "PinWheel"},   {76, 76, "PagePeel"},
                                   {77, 77, "Blur"},       {78, 78, "Wave"},
                                   {79, 79, "ZoomBlur"},   {80, 81, "Fold"},
                                   {82, 85, "Stack"}};
    for (const Range& r : RANGES)
        if (n >= r.nFirst && n <= r.nLast) return r.pName;
    return "?";
}

// A picture with a sky, a sun, hills, a grid and a word: easy to follow through every
// effect. Opaque everywhere, so its premultiplied pixels are already straight alpha.
std::vector<uint8_t> GeneratedPicture(int w, int h) {
    // The buffer starts zeroed, so if no canvas can be made the picture comes back fully
    // transparent black.
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vec.data(), w, h, w * 4, 1.0);
    if (!pCanvas) return vec;
    ICanvas& c = *pCanvas;
    const double dw = w;
    const double dh = h;
    c.FillGradient(TRectF{0, 0, dw, dh}, 0xFF2E59BF, 0xFFF2B373, true);
    // The sun sits at 75% across and 35% down, with a radius of 15% of the shorter side; a 400x300
    // picture gives radius 45 at (300, 105).
    c.Arc(dw * 0.75, dh * 0.35, std::min(dw, dh) * 0.15, 0, 2 * std::numbers::pi);
    c.FillPath(0xFFFFD933);
    c.MoveTo(0, dh);
    c.CurveTo(dw * 0.3, dh * 0.45, dw * 0.6, dh * 0.95, dw, dh * 0.6);
    c.LineTo(dw, dh);
    c.ClosePath();
    c.FillPath(0xFF267333);
    // i runs 1 to 7, so the grid has seven inner lines each way at the eighths and none on the
    // edges.
    for (int i = 1; i < 8; ++i) {
        c.MoveTo(dw * i / 8.0, 0);
        c.LineTo(dw * i / 8.0, dh);
        c.MoveTo(0, dh * i / 8.0);
        c.LineTo(dw, dh * i / 8.0);
    }
    // The stroke width is a 150th of the shorter side but never under 1 px (300 gives 2 px); alpha
    // 0x59 keeps the grid translucent.
    c.StrokePath(std::max(1.0, std::min(dw, dh) / 150.0), 0x59FFFFFF, ELineStyle::Butt);
    c.FillRect(TRectF{0, 0, dw / 8.0, dh / 8.0}, 0xFFE61A1A);  // marks the top-left corner
    // The text height is a fifth of the picture height, at least 1 px: h = 300 gives 60.
    const int nTextPx = std::max(1, static_cast<int>(std::lround(dh / 5.0)));
    HFONT hFont = CreateUIFont(kFontFamily, nTextPx, true, false, false);
    // The word's baseline a little below the middle.
    const double dBaseline = dh * 0.55;
    // The text box runs from 1.2 text heights above the baseline to 0.3 below it.
    c.DrawText(TRectF{dw * 0.06, dBaseline - nTextPx * 1.2, dw, dBaseline + nTextPx * 0.3},
               L"Reelwright", hFont, 0xFFFFFFFF, DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr);
    DeleteObject(hFont);
    // Flush so the drawing has reached vec before it is returned.
    c.Flush();
    return vec;
}

// An image (premultiplied, as the canvas takes it) of a straight-alpha frame.
std::unique_ptr<IRenderImage> ImageOfFrame(const uint8_t* pFrame, int w, int h) {
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    // The effect writes straight-alpha frames, and the canvas wants premultiplied pixels, so each
    // frame is converted into a tightly packed w*4 stride copy.
    PremultiplyFrame(vec.data(), w * 4, pFrame, w, h);
    return CreateImageFromPixels(vec.data(), w, h, w * 4, 1.0);
}

// The image scaled to w x h pixels, as premultiplied pixels; empty on failure.
std::vector<uint8_t> ScaledPixels(const IRenderImage& image, int w, int h) {
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vec.data(), w, h, w * 4, 1.0);
    // An empty vector marks failure; callers test empty() rather than a flag.
    if (!pCanvas) return {};
    pCanvas->DrawImage(
        image,
        TRectF{0, 0, static_cast<double>(image.Width()), static_cast<double>(image.Height())},
        TRectF{0, 0, static_cast<double>(w), static_cast<double>(h)}, 1.0);
    pCanvas->Flush();
    return vec;
}

// Ignores every effect notification; DrawRow instead reads each frame straight from the bit buffer
// after a Step.
class CNoCallBack : public IUIEffectCallBack {
public:
    void OnUiEffectBegin(void*, int) override {}
    void OnUiEffectEnd(void*, int) override {}
    void OnUiEffectDraw() override {}
};

}  // namespace

int CContactSheet::ThumbWidth() const {
    // Rounded and never below 1: nWidth 400 at dScale 0.25 gives 100.
    return std::max(1, static_cast<int>(std::lround(m_options.nWidth * m_options.dScale)));
}

int CContactSheet::ThumbHeight() const {
    return std::max(1, static_cast<int>(std::lround(m_options.nHeight * m_options.dScale)));
}

int CContactSheet::Rows() const {
    // The number of effects times the number of selected modes; nLast below nFirst gives 0 rows.
    const int nModes = (m_options.bShow ? 1 : 0) + (m_options.bHide ? 1 : 0);
    return std::max(0, m_options.nLast - m_options.nFirst + 1) * nModes;
}

int CContactSheet::SheetWidth() const {
    return LABEL_WIDTH + m_options.nFrames * (ThumbWidth() + GAP) + GAP;
}

int CContactSheet::SheetHeight() const {
    // Each row is at least 24 px tall so both label lines fit beside very small thumbnails.
    return Rows() * (std::max(ThumbHeight(), 24) + GAP) + GAP;
}

bool CContactSheet::LoadPicture(std::vector<uint8_t>& vecPixels, std::string& strError) const {
    const int w = m_options.nWidth, h = m_options.nHeight;
    if (m_options.strPicture.empty()) {
        vecPixels = GeneratedPicture(w, h);
        return true;
    }
    std::unique_ptr<IRenderImage> pImage = LoadPngImage(m_options.strPicture, 1.0);
    if (!pImage) {
        strError = "cannot read picture " + m_options.strPicture + ": missing or not a PNG";
        return false;
    }
    // Scale the picture to the requested size, then undo the premultiplication.
    const std::vector<uint8_t> vecScaled = ScaledPixels(*pImage, w, h);
    if (vecScaled.empty()) {
        strError = "cannot scale picture " + m_options.strPicture + " to " + std::to_string(w) +
                   "x" + std::to_string(h);
        return false;
    }
    // Undo premultiplication with rounding and a clamp at 255: s = 100, a = 128 gives (25500 + 64)
    // / 128 = 199; a fully transparent pixel becomes 0.
    vecPixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &vecScaled[(static_cast<size_t>(y) * w + x) * 4];
            uint8_t* d = &vecPixels[(static_cast<size_t>(y) * w + x) * 4];
            const int a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (s[c] * 255 + a / 2) / a));
            d[3] = static_cast<uint8_t>(a);
        }
    return true;
}

void CContactSheet::DrawRow(ICanvas& sheet, int nRow, int nEffectId, bool bShow,
                            const std::vector<uint8_t>& vecPicture) const {
    const int w = m_options.nWidth, h = m_options.nHeight;
    const int tw = ThumbWidth(), th = ThumbHeight();
    const double y0 = GAP + nRow * (std::max(th, 24) + GAP);

    // Run the effect and keep a thumbnail of every frame.
    std::vector<uint8_t> vecBits = vecPicture;
    CWndEffect runner;
    EffectParam param;
    param.nWidth = w;
    param.nHeight = h;
    // pBits points into this row's own copy, since the effect draws into it; each row therefore
    // starts from the unchanged picture.
    param.pBits = vecBits.data();
    param.nEffectId = nEffectId;
    // The interval matches the 50 added to t on each pass of the loop below.
    param.nFrameInterval = 50;
    param.nMode = bShow ? 1 : 0;
    std::vector<std::unique_ptr<IRenderImage>> vecThumbs;
    // If the effect cannot be added, the row still gets its label, reading "0 frames", and an
    // empty strip.
    if (runner.AddEffect(&param)) {
        CNoCallBack callback;
        // Time advances 50 per pass until the runner holds no effects; the 5000-thumbnail cap
        // bounds an effect that keeps producing frames.
        for (uint32_t t = 0; runner.GetEffectCount() > 0 && vecThumbs.size() < 5000; t += 50) {
            // A thumbnail is kept only when Step reports a frame; FinishCheck runs on every pass
            // either way.
            if (runner.Step(&callback, t)) {
                std::unique_ptr<IRenderImage> pFrame = ImageOfFrame(vecBits.data(), w, h);
                std::vector<uint8_t> vecThumb;
                if (pFrame) vecThumb = ScaledPixels(*pFrame, tw, th);
                // A frame that could not be made shows as an empty (transparent) one.
                if (vecThumb.empty()) vecThumb.assign(static_cast<size_t>(tw) * th * 4, 0);
                vecThumbs.push_back(CreateImageFromPixels(vecThumb.data(), tw, th, tw * 4, 1.0));
            }
            runner.FinishCheck(&callback);
        }
    }

    char szLabel[64];
    // For example "25 Fade show".
    std::snprintf(szLabel, sizeof szLabel, "%d %s %s", nEffectId, ClassOf(nEffectId),
                  bShow ? "show" : "hide");
    // Two lines beside the strip, their baselines about the middle of the row.
    const double dMiddle = y0 + std::max(th, 24) / 2.0;
    DrawLabel(sheet, szLabel, m_fontLabel, 13, dMiddle - 2);
    std::snprintf(szLabel, sizeof szLabel, "%zu frames", vecThumbs.size());
    DrawLabel(sheet, szLabel, m_fontSmall, 11, dMiddle + 12);

    const int nCount = static_cast<int>(vecThumbs.size());
    // Indices spread from the first frame to the last: with nFrames 5 and 21 frames they are 0, 5,
    // 10, 15 and 20. With fewer frames than columns, indices repeat; a single column shows the
    // last frame.
    for (int i = 0; i < m_options.nFrames && nCount > 0; ++i) {
        // Evenly from the first frame to the last.
        const int nIndex =
            m_options.nFrames == 1
                ? nCount - 1
                : static_cast<int>(
                      std::lround(static_cast<double>(i) * (nCount - 1) / (m_options.nFrames - 1)));
        const double x = LABEL_WIDTH + i * (tw + GAP);
        // A checkerboard under the frame shows where it is transparent.
        for (int cy = 0; cy < th; cy += 8)
            for (int cx = 0; cx < tw; cx += 8) {
                // 8 px squares alternate by cell parity, and the min() clips the last square in
                // each direction to the thumbnail edge.
                const bool bDark = ((cx / 8) + (cy / 8)) % 2 == 0;
                sheet.FillRect(
                    TRectF{x + cx, y0 + cy, x + std::min(cx + 8, tw), y0 + std::min(cy + 8, th)},
                    bDark ? 0xFFC7C7C7 : 0xFFEBEBEB);
            }
        const IRenderImage* pThumb = vecThumbs[static_cast<size_t>(nIndex)].get();
        // A null thumbnail, from a failed CreateImageFromPixels, leaves only the checkerboard.
        if (pThumb)
            sheet.DrawImage(*pThumb, TRectF{0, 0, static_cast<double>(tw), static_cast<double>(th)},
                            TRectF{x, y0, x + tw, y0 + th}, 1.0);
    }
}

void CContactSheet::DrawLabel(ICanvas& sheet, const char* pText, HFONT hFont, int nSizePx,
                              double dBaseline) const {
    std::wstring strText;
    // Each byte is widened on its own, which keeps single-byte characters such as the ASCII labels
    // built in DrawRow.
    for (const char* p = pText; *p; ++p)
        strText += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    // The box spans the label column inside GAP margins, from one text size above the baseline to
    // 0.3 of it below.
    sheet.DrawText(TRectF{static_cast<double>(GAP), dBaseline - nSizePx,
                          static_cast<double>(LABEL_WIDTH - GAP), dBaseline + 0.3 * nSizePx},
                   strText, hFont, 0xFF1A1A1A, DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr);
}

bool CContactSheet::Write(const std::string& strPath, std::string& strError) {
    std::vector<uint8_t> vecPicture;
    if (!LoadPicture(vecPicture, strError)) return false;
    const int nWidth = SheetWidth();
    const int nHeight = SheetHeight();
    const std::string strSize = std::to_string(nWidth) + "x" + std::to_string(nHeight);
    // The largest picture a canvas makes on either target.
    constexpr int kMaxSide = 32767;
    std::vector<uint8_t> vecSheet;
    std::unique_ptr<ICanvas> pSheet;
    if (nWidth <= kMaxSide && nHeight <= kMaxSide) {
        try {
            // Multiplied in size_t so width times height times 4 cannot overflow int.
            vecSheet.resize(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
            pSheet = CreatePixelCanvas(vecSheet.data(), nWidth, nHeight, nWidth * 4, 1.0);
        } catch (const std::bad_alloc&) {
            pSheet.reset();
        }
    }
    if (!pSheet) {
        strError = "cannot make a sheet of " + strSize + " pixels";
        return false;
    }
    pSheet->FillRect(TRectF{0, 0, static_cast<double>(nWidth), static_cast<double>(nHeight)},
                     0xFFFFFFFF);
    // These fonts are read by DrawLabel during the row loop and are valid only until they are
    // deleted below.
    m_fontLabel = CreateUIFont(kFontFamily, 13, false, false, false);
    m_fontSmall = CreateUIFont(kFontFamily, 11, false, false, false);
    int nRow = 0;
    // Show comes before hide for each effect, matching the row count from Rows() and the y offsets
    // DrawRow derives from nRow.
    for (int n = m_options.nFirst; n <= m_options.nLast; ++n) {
        if (m_options.bShow) DrawRow(*pSheet, nRow++, n, true, vecPicture);
        if (m_options.bHide) DrawRow(*pSheet, nRow++, n, false, vecPicture);
    }
    DeleteObject(m_fontLabel);
    DeleteObject(m_fontSmall);
    // Reset so no deleted handle stays in the members after Write returns.
    m_fontLabel = m_fontSmall = nullptr;
    // The canvas is flushed and released before vecSheet is read, so the saved PNG holds every
    // drawn row.
    pSheet->Flush();
    pSheet.reset();
    if (!SavePixelsAsPng(strPath, vecSheet.data(), nWidth, nHeight, nWidth * 4)) {
        strError = "cannot write " + strPath;
        return false;
    }
    return true;
}
