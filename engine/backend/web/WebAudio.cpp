#include "engine/backend/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>

#include "engine/audio/MixLimiter.h"
#include "engine/platform/Storage.h"

// Voices: pool streams are "p<n>", sources "s<id>"; gains already carry the
// mix's pre-gain.
EM_JS(void, web_audio_play, (const char* voice, const char* file, int loop, float left, float right), {
    Module.talvoAudio.play(UTF8ToString(voice), UTF8ToString(file), loop !== 0, left, right);
});
EM_JS(void, web_audio_stop, (const char* voice), { Module.talvoAudio.stop(UTF8ToString(voice)); });
EM_JS(void, web_audio_stop_prefix, (const char* prefix), { Module.talvoAudio.stopAll(UTF8ToString(prefix)); });
EM_JS(void, web_audio_gain, (const char* voice, float gain), {
    Module.talvoAudio.gain(UTF8ToString(voice), gain);
});
EM_JS(int, web_audio_playing, (const char* voice), {
    return Module.talvoAudio.playing(UTF8ToString(voice)) ? 1 : 0;
});
EM_JS(void, web_audio_load, (const char* file), { Module.talvoAudio.load(UTF8ToString(file)); });
EM_JS(void, web_audio_pause, (int paused), { Module.talvoAudio.pause(paused !== 0); });

namespace eng::web {
namespace {

float pre(float v) { return std::clamp(v, 0.0f, 1.0f) * MixLimiter::kPreGain; }
std::string sourceVoice(int source) { return "s" + std::to_string(source); }

}  // namespace

WebAudio::WebAudio() = default;

std::string WebAudio::resolve(const std::string& path) const {
    if (!path.empty() && path[0] == '/') return path;
    std::string dir = Storage::assetsDir();
    return dir.empty() ? path : dir + "/" + path;
}

void WebAudio::sourcePlay(int source, const std::string& clip, bool loop, float volume) {
    if (clip.empty()) return;
    float g = pre(volume);
    web_audio_play(sourceVoice(source).c_str(), resolve(clip).c_str(), loop, g, g);
}

void WebAudio::sourceStop(int source) { web_audio_stop(sourceVoice(source).c_str()); }

void WebAudio::sourceVolume(int source, float volume) { web_audio_gain(sourceVoice(source).c_str(), pre(volume)); }

bool WebAudio::sourcePlaying(int source) { return web_audio_playing(sourceVoice(source).c_str()) != 0; }

void WebAudio::poolCreate(int maxStreams) {
    web_audio_stop_prefix("p");
    streams_ = std::clamp(maxStreams, 1, 64);
    nextStream_ = 0;
}

int WebAudio::poolLoad(const std::string& path) {
    // Handles count from 1 so that 0 can mean "nothing" to a caller.
    std::string file = resolve(path);
    web_audio_load(file.c_str());
    pool_.push_back(file);
    return int(pool_.size());
}

int WebAudio::poolPlay(int handle, float left, float right, int /*priority*/, int loop, float /*rate*/) {
    if (handle < 1 || size_t(handle) > pool_.size() || pool_[size_t(handle - 1)].empty()) return 0;
    if (right < 0) right = left;
    // Streams in turn: when all are busy the oldest makes way.
    int stream = nextStream_;
    nextStream_ = (nextStream_ + 1) % streams_;
    // Loop counts beyond "once" repeat for ever here; the game plays each
    // effect once.
    web_audio_play(("p" + std::to_string(stream)).c_str(), pool_[size_t(handle - 1)].c_str(), loop != 0, pre(left),
                   pre(right));
    return stream + 1;
}

void WebAudio::poolUnload(int handle) {
    if (handle < 1 || size_t(handle) > pool_.size()) return;
    pool_[size_t(handle - 1)].clear();
}

void WebAudio::poolRelease() {
    web_audio_stop_prefix("p");
    pool_.clear();
}

void WebAudio::pauseAll(bool paused) { web_audio_pause(paused); }

}  // namespace eng::web

// The page's audio callback runs the mix's last stage here, on interleaved
// stereo frames. The limiter is made by the first callback, at the page's
// sample rate (its one audio context comes after the first frame).
extern "C" EMSCRIPTEN_KEEPALIVE void talvo_web_limit(float* samples, int frames, int rate) {
    static eng::MixLimiter limiter(rate);
    limiter.process(samples, frames, 2);
}
