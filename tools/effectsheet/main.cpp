// effectsheet: renders the transition effects into a contact sheet, one row of frames per
// effect number, so that a person can see what each does.
//
//   effectsheet [--out FILE] [--size WxH] [--ids FIRST-LAST] [--frames N]
//               [--mode show|hide|both] [--scale S] [--picture PNG]
//
// Exit status 0 when the sheet was written, 1 on a failure to write, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/EffectFactory.h"
#include "tools/effectsheet/ContactSheet.h"
#include "ui/mask/CanvasMaskPainter.h"

namespace {

// Prints the reason and the usage to stderr and returns 2, so callers can return its result as the
// exit status.
int Usage(const char* pWhy) {
    std::fprintf(stderr,
                 "effectsheet: %s\n"
                 "usage: effectsheet [--out FILE] [--size WxH] [--ids FIRST-LAST] [--frames N]\n"
                 "                   [--mode show|hide|both] [--scale S] [--picture PNG]\n",
                 pWhy);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Selected before any effect renders, so shape effects draw their masks through the toolkit's
    // canvas back end.
    DuiLib::UseCanvasMaskPainter();
    _tagSheetOptions options;
    std::string strOut = "effects-sheet.png";
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        // Checked before the value check, so a trailing --help still works; the comma expression
        // prints the usage yet exits with 0.
        if (strArg == "--help" || strArg == "-h")
            return Usage("renders every effect number into a PNG contact sheet"), 0;
        // Every other option takes exactly one value, consumed by the ++i below, so an option
        // given last is refused.
        if (i + 1 >= argc) return Usage(("missing value after " + strArg).c_str());
        const char* pValue = argv[++i];
        if (strArg == "--out") {
            strOut = pValue;
        } else if (strArg == "--size") {
            // Both numbers must parse: "800x600" gives 800 by 600, while "800" alone scans one
            // value and is refused.
            if (std::sscanf(pValue, "%dx%d", &options.nWidth, &options.nHeight) != 2 ||
                options.nWidth < 1 || options.nHeight < 1 || options.nWidth > 4096 ||
                options.nHeight > 4096)
                return Usage("--size takes WxH, each 1 to 4096");
        } else if (strArg == "--ids") {
            // "10-20" gives the range 10 to 20; a lone "10" scans one value, and the second call
            // then makes the range 10 to 10. The bounds come from EFFECT_ID_FIRST and
            // EFFECT_ID_LAST.
            if (std::sscanf(pValue, "%d-%d", &options.nFirst, &options.nLast) != 2 &&
                std::sscanf(pValue, "%d", &options.nFirst) == 1)
                options.nLast = options.nFirst;
            if (options.nFirst < EFFECT_ID_FIRST || options.nLast > EFFECT_ID_LAST ||
                options.nFirst > options.nLast)
                return Usage("--ids takes FIRST-LAST within 2-85");
        } else if (strArg == "--frames") {
            options.nFrames = std::atoi(pValue);
            if (options.nFrames < 1 || options.nFrames > 64) return Usage("--frames takes 1 to 64");
        } else if (strArg == "--mode") {
            const std::string strMode = pValue;
            if (strMode != "show" && strMode != "hide" && strMode != "both")
                return Usage("--mode takes show, hide or both");
            // "show" gives show rows only, "hide" gives hide rows only, and "both" sets both
            // flags.
            options.bShow = strMode != "hide";
            options.bHide = strMode != "show";
        } else if (strArg == "--scale") {
            options.dScale = std::atof(pValue);
            // Written as a negated test, so 0 from unparsable text and a NaN both fail.
            if (!(options.dScale > 0.01 && options.dScale <= 2.0))
                return Usage("--scale takes a number above 0.01, at most 2");
        } else if (strArg == "--picture") {
            options.strPicture = pValue;
        } else {
            return Usage(("unknown option " + strArg).c_str());
        }
    }
    CContactSheet sheet(options);
    std::string strError;
    if (!sheet.Write(strOut, strError)) {
        std::fprintf(stderr, "effectsheet: %s\n", strError.c_str());
        // Exit status 1 keeps a failed write apart from argument errors, which exit with 2.
        return 1;
    }
    std::printf("wrote %s (%dx%d, %d rows)\n", strOut.c_str(), sheet.SheetWidth(),
                sheet.SheetHeight(), sheet.Rows());
    return 0;
}
