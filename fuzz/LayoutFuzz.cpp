// Layout XML: any text builds what it can, and the tree lays out within
// bounded coordinates.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Utf8.h"
#include "toolkit/TextLayout.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Includes resolve inside an empty folder of the run's own.
    const std::string strFolder = rwfuzz::ScratchFolder() + "/skin/";
    rwfuzz::WriteScratchFile("skin/inc.xml", "<Label name=\"included\"/>");
    CPaintManagerUI::SetResourcePath(Utf8ToWide(strFolder).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view bytes = rwfuzz::AsText(pData, nSize);
    std::wstring strXml = platform::FromUtf8(bytes);
    if (strXml.empty())
        for (char c : bytes) strXml += static_cast<wchar_t>(static_cast<unsigned char>(c));
    // Text that does not start with "<" names a layout file: only text is fuzzed.
    if (strXml.empty() || strXml[0] != L'<') return 0;
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(strXml.c_str(), nullptr, nullptr, &pm);
    if (!pRoot) return 0;
    pm.AttachDialog(pRoot);
    pRoot->SetPos(RECT{0, 0, 650, 520});
    RW_FUZZ_CHECK(pm.GetInitSize().cx >= 0 && pm.GetInitSize().cy >= 0);
    return 0;
}
