// The product installer's progress file: whatever it holds, the poll gives
// a percent from 0 to 100 and reports nothing else.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "installers/ConfigOLInteract.h"
#include "platform/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view text = rwfuzz::AsText(pData, nSize);
    // Checks the number parser on its own first: any number it finds must be finite, never
    // infinity or NaN.
    if (const std::optional<double> optValue =
            CConfigOLInteract::ParseLeadingNumber(std::string(text)))
        RW_FUZZ_CHECK(std::isfinite(*optValue));

    const std::string strHost = rwfuzz::WriteScratchFile("progress/progress.txt", text);
    bool bReported = false;
    CConfigOLInteract runner(L"C:\\setup.exe", platform::ToWindowsPath(strHost), L"Product",
                             [&](const std::wstring&, const double& dValue) {
                                 RW_FUZZ_CHECK(dValue >= 0.0 && dValue <= 100.0);
                                 bReported = true;
                             });
    const double dValue = runner.PollProgress();
    RW_FUZZ_CHECK(dValue >= 0.0 && dValue <= 100.0);
    // A nonzero result must have come through the callback; only a result of 0 may go unreported.
    RW_FUZZ_CHECK(bReported || dValue == 0.0);
    return 0;
}
