/*
 * Loads the sound device from a shared library at run time, and keeps a record of sound calls for
 * a device that arrives later. PendingAudio plays nothing: it notes the pool's size, the loads in
 * order and one looping source, and replayOnto repeats them on a real device. Handles are
 * positions in the load list, so the replay needs a device whose pool has handed out none yet.
 */
#include "engine/backend/sdl/SoundModule.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Storage.h"

namespace eng::sdl {

namespace {
constexpr const char* kModuleFile = "talvo-sound.so";
}

std::string soundModulePath() {
    if (const char* env = std::getenv("TALVO_SOUND_MODULE"); env && *env) return env;
#ifdef __ANDROID__
    return "libtalvo-sound.so";  // in the APK's library folder
#else
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    // With no base path, the bare name leaves the search to the system's loader.
    if (base.empty()) return kModuleFile;
    if (Storage::exists(base + kModuleFile)) return base + kModuleFile;
    return base + "../lib/talvo/sound/" + kModuleFile;
#endif
}

std::unique_ptr<SoundDevice> openSoundModule(const std::string& path, const std::string& assetsDir,
                                             std::string& error) {
    void* so = SDL_LoadObject(path.c_str());
    if (!so) {
        error = path + " not loaded (" + SDL_GetError() + ")";
        return nullptr;
    }
    auto open = reinterpret_cast<SoundModuleOpen>(SDL_LoadFunction(so, kSoundModuleEntry));
    if (!open) {
        error = path + " has no " + kSoundModuleEntry;
        SDL_UnloadObject(so);
        return nullptr;
    }
    SoundDevice* device = open(kSoundModuleVersion, assetsDir.c_str());
    if (!device) {
        error = path + " is from another build";
        SDL_UnloadObject(so);
        return nullptr;
    }
    // Never unloaded: the device's code and whatever its libraries left
    // running must outlive every use.
    return std::unique_ptr<SoundDevice>(device);
}

void PendingAudio::sourcePlay(int source, const std::string& clip, bool loop, float volume) {
    if (!loop || clip.empty()) return;  // a one-shot is over before anyone hears it late
    // There is one slot, so a later looping source replaces the earlier one.
    musicSource_ = source;
    musicClip_ = clip;
    musicVolume_ = volume;
}

void PendingAudio::sourceStop(int source) {
    // Id 0 means no music; the clip and volume left behind are not replayed.
    if (source == musicSource_) musicSource_ = 0;
}

void PendingAudio::sourceVolume(int source, float volume) {
    if (source == musicSource_) musicVolume_ = volume;
}

bool PendingAudio::sourcePlaying(int source) { return source != 0 && source == musicSource_; }

void PendingAudio::poolCreate(int maxStreams) { poolStreams_ = maxStreams; }

int PendingAudio::poolLoad(const std::string& path) {
    loads_.push_back({path});
    return int(loads_.size());
}

void PendingAudio::poolUnload(int handle) {
    // The entry is only marked, never erased, so later handles keep their numbers; handles out of
    // range are ignored.
    if (handle >= 1 && size_t(handle) <= loads_.size()) loads_[size_t(handle - 1)].unloaded = true;
}

void PendingAudio::poolRelease() {
    loads_.clear();
    poolStreams_ = 0;
}

bool PendingAudio::replayOnto(SoundDevice& device) const {
    device.pauseAll(paused_);
    bool same = true;
    if (poolStreams_ > 0) device.poolCreate(poolStreams_);
    for (size_t i = 0; i < loads_.size(); ++i) {
        const int h = device.poolLoad(loads_[i].path);
        if (h != int(i + 1)) same = false;
        // Even an unloaded sound is loaded first, to use up its number: with the second of three
        // unloaded, the third must still get 3.
        if (loads_[i].unloaded) device.poolUnload(h);
    }
    if (!same) Log::line("sound: the device gave other handles than the game holds");
    if (musicSource_) device.sourcePlay(musicSource_, musicClip_, true, musicVolume_);
    return same;
}

}  // namespace eng::sdl
