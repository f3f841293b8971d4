#include "effects/ShapeMask.h"

bool CShapeMask::Create(int nWidth, int nHeight) {
    Release();
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, nWidth, nHeight);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return false;
    }
    m_pSurface = pSurface;
    return true;
}

void CShapeMask::Release() {
    if (m_pSurface != nullptr) cairo_surface_destroy(m_pSurface);
    m_pSurface = nullptr;
}

cairo_t* CShapeMask::Begin() {
    cairo_t* pContext = cairo_create(m_pSurface);
    cairo_set_operator(pContext, CAIRO_OPERATOR_CLEAR);
    cairo_paint(pContext);
    cairo_set_operator(pContext, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(pContext, 0, 0, 0, 1);
    return pContext;
}

void CShapeMask::End(cairo_t* pContext) {
    cairo_destroy(pContext);
    cairo_surface_flush(m_pSurface);
}

const uint8_t* CShapeMask::Data() const { return cairo_image_surface_get_data(m_pSurface); }

int CShapeMask::Stride() const { return cairo_image_surface_get_stride(m_pSurface); }
