#include "engine/Engine.h"
#include "game/sound/SoundManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The sound manager with its music and the lobby's three sounds, each an
// audio source on a child of its own.
void addSoundManager(eng::World& w) {
    auto& o = w.create("SoundManager");
    auto& sm = o.add<SoundManager>();
    sm.soundFolder = "sounds";

    auto source = [&](const char* name, const char* clip, bool loop, float volume) {
        auto& child = w.create(name, &o);
        auto& s = child.add<eng::AudioSource>();
        s.clip = clip;
        s.loop = loop;
        s.volume = volume;
        return eng::Ref<eng::AudioSource>(&s);
    };
    sm.BGM = source("BGM", "sounds/lobby.ogg", true, 0.8f);
    sm.buyS = source("BuySound", "sounds/buy.mp3", false, 1);
    sm.lvUpS = source("LvUpSound", "sounds/levelup.mp3", false, 1);
    sm.selectS = source("SelectSound", "sounds/select.mp3", false, 1);
}

}  // namespace talvo::scenes
