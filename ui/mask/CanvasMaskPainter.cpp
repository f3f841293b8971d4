/*
 * Builds mask drawings on a toolkit pixel canvas. Begin allocates four bytes per pixel, makes a
 * canvas over that memory and hands both to a drawing object that forwards path calls to the
 * canvas. Fill paints opaque black, so after Finish flushes the canvas, each pixel's alpha byte is
 * copied out as 8-bit coverage. UseCanvasMaskPainter installs a new painter only when none is set.
 */
#include "ui/mask/CanvasMaskPainter.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "toolkit/Canvas.h"

namespace DuiLib {

namespace {

class CCanvasMaskDrawing final : public IMaskDrawing {
public:
    CCanvasMaskDrawing(std::vector<uint8_t> vecPixels, std::unique_ptr<ICanvas> pCanvas, int nWidth,
                       int nHeight)
        : m_vecPixels(std::move(vecPixels)),
          m_pCanvas(std::move(pCanvas)),
          m_nWidth(nWidth),
          m_nHeight(nHeight) {}

    void MoveTo(double x, double y) override { m_pCanvas->MoveTo(x, y); }
    void LineTo(double x, double y) override { m_pCanvas->LineTo(x, y); }
    void Arc(double cx, double cy, double r, double a0, double a1) override {
        m_pCanvas->Arc(cx, cy, r, a0, a1);
    }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        m_pCanvas->CurveTo(x1, y1, x2, y2, x3, y3);
    }
    void ClosePath() override { m_pCanvas->ClosePath(); }
    // Opaque black over transparent: the alpha byte is the coverage.
    void Fill() override { m_pCanvas->FillPath(0xFF000000); }

    // Fails on a null mask or on a stride shorter than the width. Otherwise it flushes pending
    // drawing so the buffer is complete, then reads byte 3 of each four-byte pixel; the pixel at x
    // = 2, for example, is at offset 11 of its row.
    bool Finish(uint8_t* pMask, int nStride) override {
        if (!pMask || nStride < m_nWidth) return false;
        m_pCanvas->Flush();
        for (int y = 0; y < m_nHeight; ++y) {
            const uint8_t* pRow = m_vecPixels.data() + static_cast<size_t>(y) * m_nWidth * 4;
            uint8_t* pOut = pMask + static_cast<size_t>(y) * static_cast<size_t>(nStride);
            for (int x = 0; x < m_nWidth; ++x) pOut[x] = pRow[static_cast<size_t>(x) * 4 + 3];
        }
        return true;
    }

private:
    std::vector<uint8_t> m_vecPixels;  // the canvas draws here: declared before it
    std::unique_ptr<ICanvas> m_pCanvas;
    int m_nWidth;
    int m_nHeight;
};

class CCanvasMaskPainter final : public IMaskPainter {
public:
    std::unique_ptr<IMaskDrawing> Begin(int nWidth, int nHeight) override {
        // Zero or negative sizes give no drawing, and so does a canvas that cannot be created.
        if (nWidth <= 0 || nHeight <= 0) return nullptr;
        std::vector<uint8_t> vecPixels(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) *
                                       4);
        std::unique_ptr<ICanvas> pCanvas =
            CreatePixelCanvas(vecPixels.data(), nWidth, nHeight, nWidth * 4, 1.0);
        if (!pCanvas) return nullptr;
        // The vector's buffer moves with it, so the canvas keeps drawing into it.
        return std::make_unique<CCanvasMaskDrawing>(std::move(vecPixels), std::move(pCanvas),
                                                    nWidth, nHeight);
    }
};

}  // namespace

std::shared_ptr<IMaskPainter> CreateCanvasMaskPainter() {
    return std::make_shared<CCanvasMaskPainter>();
}

void UseCanvasMaskPainter() {
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    // The lock makes the check and the set one step, so two callers of this function cannot both
    // install a painter.
    if (!GetMaskPainter()) SetMaskPainter(CreateCanvasMaskPainter());
}

}  // namespace DuiLib
