#include "engine/Engine.h"
#include "game/sound/SoundManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addSoundManager(eng::World& w) {
    auto& o = w.create("SoundManager");
    o.add<SoundManager>();
}

}  // namespace talvo::scenes
