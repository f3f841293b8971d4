// CContactSheet: renders effect numbers into one PNG, a row per number (and mode), each row a
// strip of frames sampled evenly from the first frame to the last, drawn over a checkerboard
// so that transparency shows. Drawn through the toolkit's drawing interface, so it is the
// same program on both targets. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"

struct _tagSheetOptions {
    int nWidth = 650;  // picture size the effects run on
    int nHeight = 300;
    int nFirst = 2;  // effect numbers
    int nLast = 85;
    int nFrames = 8;         // frames shown per row
    bool bShow = true;       // rows for the show
    bool bHide = false;      // rows for the hide
    double dScale = 0.25;    // thumbnail size relative to the picture
    std::string strPicture;  // PNG to animate; empty: a generated picture
};

class CContactSheet {
public:
    // Geometry of the sheet, for callers that check it.
    static constexpr int LABEL_WIDTH = 190;
    static constexpr int GAP = 4;

    explicit CContactSheet(const _tagSheetOptions& options) : m_options(options) {}

    // Renders the sheet and writes it; false with a message in strError on failure.
    bool Write(const std::string& strPath, std::string& strError);

    int ThumbWidth() const;
    int ThumbHeight() const;
    int Rows() const;
    int SheetWidth() const;
    int SheetHeight() const;

private:
    bool LoadPicture(std::vector<uint8_t>& vecPixels, std::string& strError) const;
    void DrawRow(DuiLib::ICanvas& sheet, int nRow, int nEffectId, bool bShow,
                 const std::vector<uint8_t>& vecPicture) const;
    // One line of a row's label, its baseline at dBaseline.
    void DrawLabel(DuiLib::ICanvas& sheet, const char* pText, HFONT hFont, int nSizePx,
                   double dBaseline) const;

    _tagSheetOptions m_options;
    HFONT m_fontLabel = nullptr;  // the labels' fonts, while Write runs
    HFONT m_fontSmall = nullptr;
};
