// The sound module's entry: the one symbol talvo-sound.so exports (it is
// built with hidden visibility, so its copies of our code stay its own).
#include "engine/backend/sdl/SdlAudio.h"

extern "C" __attribute__((visibility("default"))) eng::sdl::SoundDevice* talvo_sound_open(int version,
                                                                                       const char* assetsDir) {
    if (version != eng::sdl::kSoundModuleVersion) return nullptr;
    return new eng::sdl::MixerAudio(assetsDir ? assetsDir : "");
}
