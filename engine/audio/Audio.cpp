/*
 * Passes the calls of AudioSource and SoundPool on to the installed AudioBackend, and implements
 * the recorder that serves until another is set. The front ends look the backend up on each call,
 * so a swap takes effect at the next one. The recorder plays nothing: it logs calls and answers
 * from its own lists.
 */
#include "engine/audio/Audio.h"

#include <algorithm>

namespace eng {
namespace {
// Built on first use, so the order in which static objects are initialised does not matter.
std::unique_ptr<AudioBackend>& slot() {
    static std::unique_ptr<AudioBackend> b = std::make_unique<RecordingAudio>();
    return b;
}
}  // namespace

AudioBackend& AudioBackend::current() { return *slot(); }
// The previous backend is destroyed here, which ends any reference taken from current(). The new
// one must not be null, as current() dereferences it.
void AudioBackend::set(std::unique_ptr<AudioBackend> b) { slot() = std::move(b); }

void RecordingAudio::sourcePlay(int source, const std::string& clip, bool, float volume) {
    record({"play", clip, source, volume, 0});
    // A source is listed once however often it is played, and stays listed until sourceStop, even
    // for a sound that does not loop.
    if (std::find(playingSources.begin(), playingSources.end(), source) == playingSources.end())
        playingSources.push_back(source);
}
void RecordingAudio::sourceStop(int source) {
    record({"stop", "", source, 0, 0});
    playingSources.erase(std::remove(playingSources.begin(), playingSources.end(), source), playingSources.end());
}
void RecordingAudio::sourceVolume(int source, float volume) { record({"volume", "", source, volume, 0}); }
bool RecordingAudio::sourcePlaying(int source) {
    return std::find(playingSources.begin(), playingSources.end(), source) != playingSources.end();
}
void RecordingAudio::poolCreate(int maxStreams) { record({"poolCreate", "", maxStreams, 0, 0}); }
int RecordingAudio::poolLoad(const std::string& path) {
    loaded.push_back(path);
    record({"poolLoad", path, int(loaded.size()), 0, 0});
    // Handles are the list's size after the push, so they start at 1, and loading a path twice
    // gives two handles.
    return int(loaded.size());
}
int RecordingAudio::poolPlay(int handle, float left, float right, int, int, float) {
    // An unknown handle is still recorded, with an empty name.
    std::string name = handle >= 1 && size_t(handle) <= loaded.size() ? loaded[size_t(handle - 1)] : "";
    record({"poolPlay", name, handle, left, right < 0 ? left : right});
    return 1;
}
void RecordingAudio::poolUnload(int handle) { record({"poolUnload", "", handle, 0, 0}); }
void RecordingAudio::poolRelease() {
    record({"poolRelease", "", 0, 0, 0});
    loaded.clear();
}
void RecordingAudio::record(Call c) {
    // With 8192 calls kept, the oldest 4096 go before the new one is added, leaving 4097. dropped
    // plus calls.size() stays the total recorded.
    if (calls.size() >= kMaxCalls) {
        size_t drop = calls.size() / 2;
        calls.erase(calls.begin(), calls.begin() + long(drop));
        dropped += drop;
    }
    calls.push_back(std::move(c));
}
// Counts only the calls still kept, not the dropped ones.
int RecordingAudio::count(const std::string& op) const {
    return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.op == op; }));
}

void AudioSource::play() { AudioBackend::current().sourcePlay(id_, clip, loop, volume); }
void AudioSource::stop() { AudioBackend::current().sourceStop(id_); }
void AudioSource::setVolume(float v) {
    volume = v;
    AudioBackend::current().sourceVolume(id_, v);
}
bool AudioSource::playing() const { return AudioBackend::current().sourcePlaying(id_); }

void SoundPool::create(int maxStreams) { AudioBackend::current().poolCreate(maxStreams); }
int SoundPool::load(const std::string& path) { return AudioBackend::current().poolLoad(path); }
int SoundPool::play(int handle, float left, float right, int priority, int loop, float rate) {
    return AudioBackend::current().poolPlay(handle, left, right, priority, loop, rate);
}
void SoundPool::unload(int handle) { AudioBackend::current().poolUnload(handle); }
void SoundPool::release() { AudioBackend::current().poolRelease(); }

}  // namespace eng
