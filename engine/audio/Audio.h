#pragma once
// Sound: AudioSource components (music and short sounds) and the SoundPool
// (effects decoded once, played by handle on a fixed number of streams).
// Both talk to an AudioBackend: the SDL mixer in the app, a recorder in
// headless runs and tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Sources: one id per AudioSource.
    virtual void sourcePlay(int source, const std::string& clip, bool loop, float volume) = 0;
    virtual void sourceStop(int source) = 0;
    virtual void sourceVolume(int source, float volume) = 0;
    virtual bool sourcePlaying(int source) = 0;
    // Pool.
    virtual void poolCreate(int maxStreams) = 0;
    virtual int poolLoad(const std::string& path) = 0;
    virtual int poolPlay(int handle, float left, float right, int priority, int loop, float rate) = 0;
    virtual void poolUnload(int handle) = 0;
    virtual void poolRelease() = 0;

    static AudioBackend& current();
    static void set(std::unique_ptr<AudioBackend> b);
};

// Records the calls; what headless runs and tests use. Only the latest
// calls are kept (a long or repeated run would otherwise grow for ever):
// past kMaxCalls the older half goes. Handles start again after poolRelease.
class RecordingAudio : public AudioBackend {
public:
    static constexpr size_t kMaxCalls = 8192;
    struct Call {
        std::string op;
        std::string name;  // clip or path
        int id = 0;        // source or handle
        float a = 0, b = 0;
    };
    std::vector<Call> calls;
    std::vector<std::string> loaded;  // handle - 1 -> path
    std::vector<int> playingSources;

    void sourcePlay(int source, const std::string& clip, bool loop, float volume) override;
    void sourceStop(int source) override;
    void sourceVolume(int source, float volume) override;
    bool sourcePlaying(int source) override;
    void poolCreate(int maxStreams) override;
    int poolLoad(const std::string& path) override;
    int poolPlay(int handle, float left, float right, int priority, int loop, float rate) override;
    void poolUnload(int handle) override;
    void poolRelease() override;
    int count(const std::string& op) const;
    size_t dropped = 0;  // calls no longer in `calls`

private:
    void record(Call c);
};

class AudioSource final : public Behaviour<AudioSource> {
public:
    std::string clip;  // path relative to the assets folder
    bool loop = false;
    float volume = 1;
    bool playOnCreate = false;

    AudioSource() : id_(nextId()) {}
    AudioSource(const AudioSource& o) : Behaviour(o), clip(o.clip), loop(o.loop), volume(o.volume), playOnCreate(o.playOnCreate), id_(nextId()) {}

    void play();  // from the start
    void stop();
    void setVolume(float v);
    bool playing() const;
    int id() const { return id_; }
    void onCreate() override {
        if (playOnCreate) play();
    }
    void onDestroy() override { stop(); }

private:
    static int nextId() {
        static int n = 0;
        return ++n;
    }
    int id_;
};

// The native low-latency effect player.
class SoundPool {
public:
    void create(int maxStreams);
    int load(const std::string& path);  // relative to the assets folder
    // right < 0: same as left.
    int play(int handle, float left, float right = -1, int priority = 1, int loop = 0, float rate = 1);
    void unload(int handle);
    void release();
};

}  // namespace eng
