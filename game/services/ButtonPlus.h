#pragma once
// Relays button presses to the long-lived ad manager and sound manager,
// which a scene's buttons cannot reference directly (they come from
// another scene).
#include "engine/Engine.h"

namespace talvo {

class GoogleAdmobManager;
class SoundManager;

class ButtonPlus : public eng::Behaviour<ButtonPlus> {
public:
    eng::Ref<GoogleAdmobManager> admob;
    eng::Ref<SoundManager> sound;

    void onStart() override;

    // Into a run, through the interstitial path; the lobby music stops.
    void ScreenShow();
    void Video0Show();
    void Video1Show();

private:
    void findManagers();
};

}  // namespace talvo
