#include "game/services/ButtonPlus.h"

#include "game/services/GoogleAdmobManager.h"
#include "game/sound/SoundManager.h"

namespace talvo {

void ButtonPlus::onStart() { findManagers(); }

// A press can come before this component's first frame; look up then too.
void ButtonPlus::findManagers() {
    if (!admob.get()) admob = eng::find<GoogleAdmobManager>();
    if (!sound.get()) sound = eng::find<SoundManager>();
}

void ButtonPlus::ScreenShow() {
    findManagers();
    if (auto* a = admob.get()) a->ScreenCtrl();
    if (auto* s = sound.get()) s->BGMStop();
}

void ButtonPlus::Video0Show() {
    findManagers();
    if (auto* a = admob.get()) a->VideoShow0();
}

void ButtonPlus::Video1Show() {
    findManagers();
    if (auto* a = admob.get()) a->VideoShow1();
}

}  // namespace talvo
