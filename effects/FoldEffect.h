// CFoldEffect (80, 81): the picture unfolds from the left like a folded screen, one panel a
// frame; the panel being unfolded is drawn half-turned, in perspective. Panels are 60 pixels
// wide for 80 and 20 for 81; one frame per panel. A hide folds it up from the right.
#pragma once

#include "effects/Effect.h"

class CFoldEffect : public CEffect {
public:
    explicit CFoldEffect(int nPanel) : m_nPanel(nPanel) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    int m_nPanel;
};
