/*
 * Plays sound through SDL_mixer along two paths that share one output device. Sources, told apart
 * by the caller's number, play one-shot clips in their own channel group and looped clips as the
 * single music stream. Pool sounds get a handle at once, are decoded in turn on a worker thread
 * and play in a second channel group. The worker and the callers meet under poolMutex_, and a
 * caller that needs a sound waits for its decoding. If the device does not open, open_ stays false
 * and play calls do nothing.
 */
#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng::sdl {
namespace {
constexpr int kPoolGroup = 1, kSourceGroup = 2;

// SDL_mixer calls this with each finished mix. A stereo float frame is 8 bytes, so a buffer of
// 8192 bytes is passed on as 1024 frames.
void postMix(void* limiter, Uint8* stream, int bytes) {
    static_cast<MixLimiter*>(limiter)->process(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)), 2);
}
}  // namespace

// Works in place: the samples move down and alen shrinks, while abuf keeps its address so the
// chunk can still be freed as usual. The samples are read in the device's format, which is what
// Mix_LoadWAV converts to.
void trimLeadingSilence(Mix_Chunk& chunk) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || channels < 1 || !chunk.abuf) return;
    const float quiet = 1e-3f;  // -60 dBFS
    size_t bytes = SDL_AUDIO_BITSIZE(format) / 8, frame = bytes * size_t(channels), frames = chunk.alen / frame;
    size_t first = 0;
    for (; first < frames; ++first) {
        bool heard = false;
        for (int c = 0; c < channels && !heard; ++c) {
            const Uint8* at = chunk.abuf + first * frame + size_t(c) * bytes;
            float v = 0;
            if (format == AUDIO_F32SYS) {
                std::memcpy(&v, at, sizeof v);
            } else if (format == AUDIO_S16SYS) {
                Sint16 i;
                std::memcpy(&i, at, sizeof i);
                v = float(i) / 32768.0f;
            } else {
                return;  // formats the game does not open
            }
            heard = std::abs(v) > quiet;
        }
        if (heard) break;
    }
    // A sound that is silent throughout keeps its full length instead of becoming an empty chunk.
    if (first == 0 || first == frames) return;
    // The two ranges can overlap, hence memmove. With 8-byte frames, 10000 of them and first at
    // 400, 9600 frames move and alen becomes 76800.
    std::memmove(chunk.abuf, chunk.abuf + first * frame, (frames - first) * frame);
    chunk.alen = Uint32((frames - first) * frame);
}

Mix_Chunk* loadSound(const std::string& file) {
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (c) trimLeadingSilence(*c);
    return c;
}

MixerAudio::MixerAudio(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {
    // Audio that is already running is left to whoever started it; ownsSubsystem_ makes the
    // destructor shut down only what was started here.
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            SDL_Log("audio: %s", SDL_GetError());
            return;
        }
        ownsSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_MP3);
    // Float samples: the mix keeps its headroom exactly, and the limiter
    // works on the sum before anything is rounded.
    if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
        SDL_Log("audio: %s", Mix_GetError());
        return;
    }
    open_ = true;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // postMix reads the stream as stereo floats, so the limiter is hooked in only when the device
    // really opened that way.
    if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_F32SYS && channels == 2) {
        limiter_ = std::make_unique<MixLimiter>(rate);
        Mix_SetPostMix(postMix, limiter_.get());
    }
    layoutChannels();
}

MixerAudio::~MixerAudio() {
    // The subsystem may have started although the device then failed to open; it is the only thing
    // to undo in that case.
    if (ownsSubsystem_ && !open_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (!open_) return;
    // The worker has to be gone before chunks are freed and the mixer closes, since it may be in
    // the middle of a load. The flag is set under the mutex so that the worker cannot miss it
    // between its check and its wait.
    if (decoder_.joinable()) {
        {
            std::lock_guard<std::mutex> l(poolMutex_);
            stopDecoding_ = true;
        }
        queued_.notify_all();
        decoder_.join();
    }
    // The hook holds a bare pointer to the limiter, so it is removed before limiter_ is destroyed.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (PoolSound& s : pool_)
        if (s.chunk) Mix_FreeChunk(s.chunk);
    for (auto& [k, c] : clips_) Mix_FreeChunk(c);
    for (auto& [k, m] : music_) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Pool channels come first, then the source channels: with 16 pool channels the sources start at
// channel 16. The source map is cleared because its numbers belong to the previous split.
void MixerAudio::layoutChannels() {
    Mix_AllocateChannels(poolChannels_ + kSourceChannels);
    Mix_GroupChannels(0, poolChannels_ - 1, kPoolGroup);
    Mix_GroupChannels(poolChannels_, poolChannels_ + kSourceChannels - 1, kSourceGroup);
    sourceChannel_.clear();
}

std::string MixerAudio::resolve(const std::string& path) const {
    if (!path.empty() && path[0] == '/') return path;
    return assetsDir_.empty() ? path : assetsDir_ + "/" + path;
}

// Every channel mixes at the limiter's pre-gain; its last stage makes it up.
int MixerAudio::vol(float v) const {
    float pre = limiter_ ? MixLimiter::kPreGain : 1.0f;
    // Without a limiter, 0.5 gives 64 of SDL_mixer's 128; values outside 0 to 1 are clamped first.
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * pre * MIX_MAX_VOLUME));
}

// ---------------------------------------------------------------- sources

Mix_Chunk* MixerAudio::sourceChunk(const std::string& clip) {
    auto it = clips_.find(clip);
    if (it != clips_.end()) return it->second;
    Mix_Chunk* c = loadSound(resolve(clip));
    if (!c) SDL_Log("sound not loaded: %s (%s)", clip.c_str(), Mix_GetError());
    // A failed load is stored as null too, so it is tried and logged only once per clip.
    clips_[clip] = c;
    return c;
}

void MixerAudio::sourcePlay(int source, const std::string& clip, bool loop, float volume) {
    if (!open_ || clip.empty()) return;
    if (loop) {
        auto it = music_.find(clip);
        if (it == music_.end()) {
            Mix_Music* m = Mix_LoadMUS(resolve(clip).c_str());
            if (!m) SDL_Log("music not loaded: %s (%s)", clip.c_str(), Mix_GetError());
            it = music_.emplace(clip, m).first;
        }
        if (!it->second) return;
        Mix_VolumeMusic(vol(volume));
        Mix_PlayMusic(it->second, -1);
        // There is one music stream, so a new loop replaces the current one, and the former
        // owner's stop and volume calls no longer reach it.
        musicOwner_ = source;
        return;
    }
    Mix_Chunk* c = sourceChunk(clip);
    if (!c) return;
    auto ch = sourceChannel_.find(source);
    if (ch == sourceChannel_.end()) {
        // A free source channel, else the one that has played longest.
        int free = Mix_GroupAvailable(kSourceGroup);
        if (free < 0) free = Mix_GroupOldest(kSourceGroup);
        if (free < 0) return;
        // Whichever source held this channel loses it, or its later stop and volume calls would
        // act on the new sound.
        for (auto it = sourceChannel_.begin(); it != sourceChannel_.end();)
            it = it->second == free ? sourceChannel_.erase(it) : std::next(it);
        ch = sourceChannel_.emplace(source, free).first;
    }
    Mix_Volume(ch->second, vol(volume));
    Mix_PlayChannel(ch->second, c, 0);
    sourcePlayingChunk_[source] = c;
}

void MixerAudio::sourceStop(int source) {
    if (!open_) return;
    if (source == musicOwner_) {
        Mix_HaltMusic();
        musicOwner_ = 0;
    }
    if (auto ch = sourceChannel_.find(source); ch != sourceChannel_.end()) Mix_HaltChannel(ch->second);
}

void MixerAudio::sourceVolume(int source, float volume) {
    if (!open_) return;
    if (source == musicOwner_) Mix_VolumeMusic(vol(volume));
    if (auto ch = sourceChannel_.find(source); ch != sourceChannel_.end()) Mix_Volume(ch->second, vol(volume));
}

// A source's channel may have been given other work, so it must both be playing and still hold the
// chunk this source started last.
bool MixerAudio::sourcePlaying(int source) {
    if (!open_) return false;
    if (source == musicOwner_ && Mix_PlayingMusic()) return true;
    auto ch = sourceChannel_.find(source);
    if (ch == sourceChannel_.end()) return false;
    auto pc = sourcePlayingChunk_.find(source);
    return Mix_Playing(ch->second) && pc != sourcePlayingChunk_.end() && Mix_GetChunk(ch->second) == pc->second;
}

// ---------------------------------------------------------------- pool

void MixerAudio::poolCreate(int maxStreams) {
    if (!open_) return;
    Mix_HaltGroup(kPoolGroup);
    poolChannels_ = std::clamp(maxStreams, 1, 64);
    layoutChannels();
    poolMade_ = true;
}

int MixerAudio::poolLoad(const std::string& path) {
    // Handles count from 1 so that 0 can mean "nothing" to a caller.
    std::lock_guard<std::mutex> l(poolMutex_);
    // With no device the entry counts as ready with a null chunk, so decodedChunk returns at once
    // instead of waiting for a worker that was never started.
    pool_.push_back({resolve(path), nullptr, !open_});
    if (open_) {
        if (!decoder_.joinable()) decoder_ = std::thread([this] { decodeLoop(); });
        queued_.notify_one();
    }
    return int(pool_.size());
}

// A hold only keeps the next sound from starting; one already being decoded is finished.
void MixerAudio::holdDecoding(bool held) {
    {
        std::lock_guard<std::mutex> l(poolMutex_);
        decodeHeld_ = held;
    }
    if (!held) queued_.notify_one();
}

// Decodes the pool's sounds in the order they were loaded, until told to
// stop (a sound left undecoded then stays null).
void MixerAudio::decodeLoop() {
    std::unique_lock<std::mutex> l(poolMutex_);
    for (;;) {
        // Stopping takes precedence over a hold, so the destructor's join cannot hang on held
        // sounds.
        queued_.wait(l, [&] { return stopDecoding_ || (!decodeHeld_ && nextToDecode_ < pool_.size()); });
        if (stopDecoding_) {
            SDL_TLSCleanup();  // SDL's per-thread state (its error text), for a thread it did not make
            return;
        }
        PoolSound& s = pool_[nextToDecode_++];
        if (s.ready) continue;
        const std::string file = s.file;
        // Loading runs without the lock, so poolLoad and holdDecoding need not wait for it.
        l.unlock();
        Mix_Chunk* c = loadSound(file);
        if (!c) SDL_Log("sound not loaded: %s (%s)", file.c_str(), Mix_GetError());
        l.lock();
        s.chunk = c;
        s.ready = true;
        decoded_.notify_all();
    }
}

// Blocks until the sound is decoded, which includes the queued ones ahead of it. Null means an
// unknown handle, a failed load or a sound already unloaded.
Mix_Chunk* MixerAudio::decodedChunk(int handle) {
    std::unique_lock<std::mutex> l(poolMutex_);
    if (handle < 1 || size_t(handle) > pool_.size()) return nullptr;
    PoolSound& s = pool_[size_t(handle - 1)];
    if (!s.ready && decodeHeld_) {
        // Wanted now: the hold is over.
        decodeHeld_ = false;
        queued_.notify_one();
    }
    decoded_.wait(l, [&] { return s.ready; });
    return s.chunk;
}

// Returns the channel plus one, so that 0 can mean nothing was played. A negative right volume
// means the same as left.
int MixerAudio::poolPlay(int handle, float left, float right, int /*priority*/, int loop, float /*rate*/) {
    if (!open_) return 0;
    Mix_Chunk* chunk = decodedChunk(handle);
    if (!chunk) return 0;
    if (right < 0) right = left;
    // All streams busy: the oldest one makes way.
    int ch = Mix_GroupAvailable(kPoolGroup);
    if (ch < 0) ch = Mix_GroupOldest(kPoolGroup);
    if (ch < 0) return 0;
    Mix_HaltChannel(ch);
    // The louder side sets the channel volume and panning lowers the other. Left 0.8 and right 0.4
    // give a volume of 0.8 with panning 255 and 127.
    float top = std::max(std::clamp(left, 0.0f, 1.0f), std::clamp(right, 0.0f, 1.0f));
    Mix_Volume(ch, vol(top));
    if (top > 0 && std::abs(left - right) > 1e-3f)
        Mix_SetPanning(ch, Uint8(std::clamp(left / top, 0.0f, 1.0f) * 255), Uint8(std::clamp(right / top, 0.0f, 1.0f) * 255));
    else
        Mix_SetPanning(ch, 255, 255);  // removes the panning effect
    if (Mix_PlayChannel(ch, chunk, loop) < 0) return 0;
    return ch + 1;
}

// The entry stays in the pool with a null chunk, so the other handles keep their numbers.
void MixerAudio::poolUnload(int handle) {
    Mix_Chunk* c = decodedChunk(handle);
    if (!c) return;
    // A chunk must not be freed while a channel still plays it.
    for (int ch = 0; ch < poolChannels_; ++ch)
        if (Mix_GetChunk(ch) == c) Mix_HaltChannel(ch);
    Mix_FreeChunk(c);
    std::lock_guard<std::mutex> l(poolMutex_);
    pool_[size_t(handle - 1)].chunk = nullptr;
}

void MixerAudio::poolRelease() {
    if (open_) Mix_HaltGroup(kPoolGroup);
    // Runs before the lock is taken because poolUnload locks poolMutex_ itself. It also waits for
    // each sound still queued, so the worker has nothing left when the pool is cleared.
    for (int h = 1; h <= int(pool_.size()); ++h) poolUnload(h);
    std::lock_guard<std::mutex> l(poolMutex_);
    pool_.clear();
    // The queue position restarts with the emptied pool, and the next poolLoad returns handle 1
    // again.
    nextToDecode_ = 0;
    poolMade_ = false;
}

void MixerAudio::pauseAll(bool paused) {
    paused_ = paused;
    if (!open_) return;
    if (paused) {
        // Channel -1 stands for all channels, pool and sources alike; music is separate and needs
        // its own call.
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

}  // namespace eng::sdl
