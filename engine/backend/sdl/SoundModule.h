#pragma once
// Sound lives in a shared object of its own (talvo-sound.so: SDL_mixer and
// the decoders it brings), loaded once the first frame is shown, so that
// start-up neither loads those libraries nor runs their constructors. The
// app sees only SoundDevice; until the object is there, PendingAudio
// stands in and keeps what must be heard once it is (the pool, the music,
// the pause). An object that is missing or will not load leaves the game
// silent with one log line.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace eng::sdl {

// The sound backend as the module gives it.
class SoundDevice : public AudioBackend {
public:
    // While the app is away everything holds; coming back resumes.
    virtual void pauseAll(bool paused) = 0;
    virtual bool paused() const = 0;
};

// The module's one entry point, by this name: a device for sounds whose
// relative paths start at `assetsDir`, or null when `version` is not the
// module's (an object from another build).
constexpr int kSoundModuleVersion = 1;
constexpr const char* kSoundModuleEntry = "talvo_sound_open";
using SoundModuleOpen = SoundDevice* (*)(int version, const char* assetsDir);

// Where the module is: $TALVO_SOUND_MODULE when set, else beside the
// executable (a build tree), else ../lib/talvo/sound from it (installed).
std::string soundModulePath();

// Loads the module at `path` and opens its device; null with `error` set
// when the file is missing, is not a loadable object, lacks the entry or
// is of another version. A loaded module stays loaded.
std::unique_ptr<SoundDevice> openSoundModule(const std::string& path, const std::string& assetsDir,
                                             std::string& error);

// Stands in for the device until it is there. Keeps the pool's loads (the
// same handles the device will give), the music playing and its volume and
// the pause; one-shot sounds and effects played meanwhile are dropped.
class PendingAudio final : public AudioBackend {
public:
    void sourcePlay(int source, const std::string& clip, bool loop, float volume) override;
    void sourceStop(int source) override;
    void sourceVolume(int source, float volume) override;
    bool sourcePlaying(int source) override;
    void poolCreate(int maxStreams) override;
    int poolLoad(const std::string& path) override;
    int poolPlay(int, float, float, int, int, float) override { return 0; }
    void poolUnload(int handle) override;
    void poolRelease() override;

    void pauseAll(bool paused) { paused_ = paused; }
    // Tells the device what was asked so far; false (and a log line) when
    // it gave other handles than these.
    bool replayOnto(SoundDevice& device) const;

private:
    int poolStreams_ = 0;  // 0: no pool made
    struct Load {
        std::string path;
        bool unloaded = false;
    };
    std::vector<Load> loads_;
    int musicSource_ = 0;
    std::string musicClip_;
    float musicVolume_ = 1;
    bool paused_ = false;
};

}  // namespace eng::sdl
