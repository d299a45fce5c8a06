#pragma once
// Sound through SDL_mixer: the sound module's device (SoundModule.h); only
// talvo-sound.so and the tests compile this.
//
// Channels: the first `poolChannels` mixing channels belong to the SoundPool
// (effects decoded to memory on a thread of their own from the moment they
// are loaded, so start-up does not wait for them; played by handle, a play
// waiting only for a sound not yet decoded); the channels after
// them give each short AudioSource its own channel, so a lobby sound never
// steals an effect's stream. A looping source is music: streamed from its
// file (one at a time, as the mixer allows). Clips of sources are decoded
// on first play and kept until the backend closes.
//
// The mix is float, with headroom, and ends in a limiter (MixLimiter.h), so
// overlapping sounds never clip.
#include <SDL_mixer.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/MixLimiter.h"
#include "engine/backend/sdl/SoundModule.h"

namespace eng::sdl {

// Cuts the silence that an encoder leaves before a sound (an MP3 carries
// about 50 ms of it), so an effect is heard the moment it is played: the
// chunk starts at its first sample above -60 dBFS.
void trimLeadingSilence(Mix_Chunk& chunk);
// Loads a whole sound file for the open mixer, lead cut; null on failure.
Mix_Chunk* loadSound(const std::string& file);

class MixerAudio : public SoundDevice {
public:
    // Opens the audio device; ok() is false when no device could be opened
    // (everything then does nothing). Relative sound paths start at
    // `assetsDir`.
    explicit MixerAudio(std::string assetsDir);
    ~MixerAudio() override;
    bool ok() const { return open_; }

    void sourcePlay(int source, const std::string& clip, bool loop, float volume) override;
    void sourceStop(int source) override;
    void sourceVolume(int source, float volume) override;
    bool sourcePlaying(int source) override;
    void poolCreate(int maxStreams) override;
    int poolLoad(const std::string& path) override;
    int poolPlay(int handle, float left, float right, int priority, int loop, float rate) override;
    void poolUnload(int handle) override;
    void poolRelease() override;

    // Held, the decoder leaves the pool's sounds for later (start-up: the
    // first frame is not kept waiting for a core); playing a sound not yet
    // decoded ends the hold, as does holdDecoding(false).
    void holdDecoding(bool held);

    // While the app is away everything holds; coming back resumes.
    void pauseAll(bool paused) override;
    bool paused() const override { return paused_; }
    // The mix's last stage; null when the device is not float stereo.
    const MixLimiter* limiter() const { return limiter_.get(); }

    int poolChannels() const { return poolChannels_; }
    static constexpr int kSourceChannels = 8;

private:
    std::string resolve(const std::string& path) const;
    int vol(float v) const;
    Mix_Chunk* sourceChunk(const std::string& clip);
    void layoutChannels();

    std::string assetsDir_;
    bool open_ = false;
    bool ownsSubsystem_ = false;
    bool poolMade_ = false;
    int poolChannels_ = 16;
    // handle - 1 -> its sound; a deque, as the decoder fills slots while
    // more are added. `ready` and `chunk` are the decoder's until ready.
    struct PoolSound {
        std::string file;
        Mix_Chunk* chunk = nullptr;  // null once unloaded, or where it did not decode
        bool ready = false;
    };
    std::deque<PoolSound> pool_;
    std::mutex poolMutex_;
    std::condition_variable decoded_, queued_;
    size_t nextToDecode_ = 0;
    bool stopDecoding_ = false;
    bool decodeHeld_ = false;
    std::thread decoder_;
    void decodeLoop();
    Mix_Chunk* decodedChunk(int handle);  // waits for it; null for a bad handle
    std::map<std::string, Mix_Chunk*> clips_;
    std::map<std::string, Mix_Music*> music_;
    std::map<int, int> sourceChannel_;  // source id -> channel
    std::map<int, Mix_Chunk*> sourcePlayingChunk_;
    int musicOwner_ = 0;
    bool paused_ = false;
    std::unique_ptr<MixLimiter> limiter_;
};

}  // namespace eng::sdl
