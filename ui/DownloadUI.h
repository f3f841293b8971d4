// CDownloadUI: the progress panel of the download window, a container whose
// only child is the panel root built from "Download_SubUI.xml". The root's
// children are addressed by position: 0 status line, 1 bar (a CProgressUI,
// 0 to 100), 2 remaining time or the running installer's name, 3 speed,
// 4 percent. A missing root or child is skipped by every operation here.
//
// ProgressPanel holds the writes the download window makes into the panel,
// given the panel root (child 0 of "DownloadCtrl"). UI thread only.
#pragma once

#include "engine/DownloadInfo.h"
#include "toolkit/Container.h"

class CDownloadUI : public DuiLib::CContainerUI {
public:
    CDownloadUI() = default;
    ~CDownloadUI() override = default;

    // Builds "Download_SubUI.xml", names its root strName, writes the initial
    // texts ("Downloading...", "Calculating...", no speed, "0%", bar 0) and adds the root
    // as this control's child. Nothing happens when the layout builds nothing.
    // strExtra is not read.
    void Init(DuiLib::CDuiString strName, DuiLib::CDuiString strExtra);
};

namespace ProgressPanel {

// The panel root of a "DownloadCtrl" control, or null.
DuiLib::CControlUI* GetRoot(DuiLib::CControlUI* pDownloadCtrl);
// Writes one progress record: bar and percent (truncated), status line by the
// record's kind. Download records show the time left and the speed in the UI
// language's way ("Calculating..." until a speed is known; a stalled download
// says so and shows a speed of 0); install records show the installer's name
// in the time column and no speed. The name column is made visible and 100
// pixels wider the first time a name arrives after a reset.
void Update(DuiLib::CControlUI* pRoot, const _tagDownloadInfo& info, bool bStalled = false);
// A phase is over: the bar and the percent show 100.
void Complete(DuiLib::CControlUI* pRoot);
// The installation is about to start: "Please wait a moment...", bar 0, time
// and speed hidden, "0%".
void Reset(DuiLib::CControlUI* pRoot);
// Merging: only the status line changes to "Please wait a moment...".
void ShowWait(DuiLib::CControlUI* pRoot);

}  // namespace ProgressPanel
