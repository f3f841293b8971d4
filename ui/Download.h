// CDownload: the builder callback of the download window's layout. It makes
// the two custom controls of that layout: "DownloadCtrl" (exact name) gives a
// new CDownloadUI, "AnimLayout" (any letter case) a new AnimLayout; any other
// name gives null so that the toolkit builds its own control. The builder owns
// what it returns. UI thread only.
#pragma once

#include "toolkit/DialogBuilder.h"

class CDownload : public DuiLib::IDialogBuilderCallback {
public:
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
};
