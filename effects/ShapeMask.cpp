/*
 * Keeps one process-wide mask painter behind a mutex. Each CShapeMask takes its own shared
 * reference in Create, so replacing the painter later does not affect masks already created.
 * Drawing goes Begin, then paths on the returned object, then End, which writes into the byte
 * buffer.
 */
#include "effects/ShapeMask.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_mutexPainter;
std::shared_ptr<IMaskPainter> g_pPainter;  // guarded by g_mutexPainter

// Largest mask side: the pictures the effects run on are far smaller.
constexpr int kMaxSide = 16384;

}  // namespace

void SetMaskPainter(std::shared_ptr<IMaskPainter> pPainter) {
    std::lock_guard<std::mutex> lock(g_mutexPainter);
    g_pPainter = std::move(pPainter);
}

std::shared_ptr<IMaskPainter> GetMaskPainter() {
    std::lock_guard<std::mutex> lock(g_mutexPainter);
    // The copy is made under the lock, so the caller keeps the painter alive even if it is
    // replaced right after.
    return g_pPainter;
}

bool CShapeMask::Create(int nWidth, int nHeight) {
    // Releasing first means a failed Create leaves the mask invalid, not holding its old size.
    Release();
    // The side limit keeps the buffer at most 16384 * 16384 bytes.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide) return false;
    m_pPainter = GetMaskPainter();
    if (!m_pPainter) return false;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_vecBytes.assign(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight), 0);
    return true;
}

void CShapeMask::Release() {
    m_pDrawing.reset();
    m_pPainter.reset();
    m_vecBytes.clear();
    m_nWidth = 0;
    m_nHeight = 0;
}

IMaskPath* CShapeMask::Begin() {
    m_pDrawing.reset();
    // Without a painter this returns null.
    if (m_pPainter) m_pDrawing = m_pPainter->Begin(m_nWidth, m_nHeight);
    return m_pDrawing.get();
}

void CShapeMask::End() {
    // A missing drawing or a failed Finish leaves the mask all zero. Finish gets the row stride,
    // which equals the width.
    if (!m_pDrawing || !m_pDrawing->Finish(m_vecBytes.data(), m_nWidth))
        std::fill(m_vecBytes.begin(), m_vecBytes.end(), 0);
    m_pDrawing.reset();
}
