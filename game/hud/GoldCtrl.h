#pragma once
// A floating gold label ("+ N") on the HUD: it drifts up a little every
// frame and fades out over one second of game time, then reports itself
// finished (Live 1) so that the HUD can take it back into its pool.
#include "engine/Engine.h"

namespace talvo {

class GoldCtrl : public eng::Behaviour<GoldCtrl> {
public:
    int Live = 0;
    bool First = false;  // the fade of this use has started
    eng::Ref<eng::Text> goldText;
    float start = 0;  // alpha at the end of the fade
    float end = 1;    // alpha at its start
    float time = 0;

    void onStart() override;
    void onUpdate() override;

    eng::Routine GoldUp();
    // Back to the start state, for the next use.
    void Default();
};

}  // namespace talvo
