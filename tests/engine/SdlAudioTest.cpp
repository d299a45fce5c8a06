// The SDL_mixer backend on SDL's dummy audio driver, with the committed
// sound files.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/audio/MixLimiter.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/platform/Storage.h"
#include "ProcessTag.h"

using namespace eng;

namespace {
struct DummyDriver {
    DummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};
struct Mixer {
    DummyDriver driver;  // before the mixer opens the device
    sdl::MixerAudio audio{Storage::assetsDir()};
};
}  // namespace

TEST(SdlAudio, EverySoundFileTheGameLoadsDecodes) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    m.audio.poolCreate(16);
    const char* files[] = {"talvoDeath.mp3", "newQ.mp3",      "newW.mp3",       "newE.mp3",   "newRsound.mp3",
                           "normalFire0.mp3", "newQhit.mp3",  "newWhit.mp3",    "newEhit.mp3", "newRhit.mp3",
                           "normalHit.mp3",  "newWQhit.mp3", "Frozen1.mp3",    "Static1.mp3", "buy.mp3",
                           "levelup.mp3",    "select.mp3",   "lobby.ogg"};
    int expected = 1;
    for (const char* f : files) {
        int h = m.audio.poolLoad(std::string("sounds/") + f);
        EXPECT_EQ(h, expected++) << f;
        EXPECT_GT(m.audio.poolPlay(h, 0, -1, 1, 0, 1), 0) << f << " did not decode";
    }
    EXPECT_EQ(m.audio.poolPlay(m.audio.poolLoad("sounds/missing.mp3"), 1, -1, 1, 0, 1), 0);
}

// Sounds decode on their own thread while the game goes on: loads return at
// once, a release or the backend's end in the middle of decoding waits for
// nothing it frees to be in use, and a pool released and filled again
// plays what it holds now.
TEST(SdlAudio, SoundsDecodeBehindTheGameAndSurviveAnEarlyEnd) {
    const char* files[] = {"talvoDeath.mp3", "newQ.mp3", "newW.mp3", "newE.mp3", "Frozen1.mp3", "Static1.mp3"};
    {
        Mixer m;
        ASSERT_TRUE(m.audio.ok());
        m.audio.poolCreate(16);
        for (const char* f : files) m.audio.poolLoad(std::string("sounds/") + f);
        m.audio.poolRelease();
        int h = m.audio.poolLoad("sounds/newQ.mp3");
        EXPECT_EQ(h, 1);
        EXPECT_GT(m.audio.poolPlay(h, 1, -1, 1, 0, 1), 0);
        for (const char* f : files) m.audio.poolLoad(std::string("sounds/") + f);
    }  // ends with sounds still queued
    Mixer again;
    again.audio.poolCreate(16);
    EXPECT_GT(again.audio.poolPlay(again.audio.poolLoad("sounds/newW.mp3"), 1, -1, 1, 0, 1), 0);
}

// Start-up holds the decoder until its first frame is shown: a sound played
// while it holds is decoded then and there (no wait on a held thread), and
// the end of the hold decodes the rest.
TEST(SdlAudio, AHeldDecoderStillPlaysWhatIsAskedFor) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    m.audio.poolCreate(16);
    m.audio.holdDecoding(true);
    int q = m.audio.poolLoad("sounds/newQ.mp3"), w = m.audio.poolLoad("sounds/newW.mp3");
    EXPECT_GT(m.audio.poolPlay(w, 1, -1, 1, 0, 1), 0);
    m.audio.holdDecoding(true);
    int e = m.audio.poolLoad("sounds/newE.mp3");
    m.audio.holdDecoding(false);
    EXPECT_GT(m.audio.poolPlay(q, 1, -1, 1, 0, 1), 0);
    EXPECT_GT(m.audio.poolPlay(e, 1, -1, 1, 0, 1), 0);
}

// A sound is heard the moment it is played: the silence an MP3 encoder puts
// before it (about 50 ms) is cut at load, and nothing of the sound itself.
TEST(SdlAudio, LoadedSoundsStartAtOnce) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    for (const char* f : {"talvoDeath.mp3", "newQ.mp3", "newW.mp3", "newE.mp3", "newRsound.mp3", "normalFire0.mp3",
                          "newQhit.mp3", "newWhit.mp3", "newEhit.mp3", "newRhit.mp3", "normalHit.mp3", "newWQhit.mp3",
                          "Frozen1.mp3", "Static1.mp3", "buy.mp3", "levelup.mp3", "select.mp3"}) {
        SCOPED_TRACE(f);
        std::string path = Storage::assetsDir() + "/sounds/" + f;
        Mix_Chunk* whole = Mix_LoadWAV(path.c_str());
        Mix_Chunk* cut = sdl::loadSound(path);
        ASSERT_TRUE(whole && cut);
        auto* a = reinterpret_cast<const float*>(whole->abuf);
        auto* b = reinterpret_cast<const float*>(cut->abuf);
        size_t na = whole->alen / sizeof(float), nb = cut->alen / sizeof(float);
        // Within the first millisecond (44 frames) the sound is under way.
        float early = 0;
        for (size_t i = 0; i < std::min<size_t>(nb, 88); ++i) early = std::max(early, std::abs(b[i]));
        EXPECT_GT(early, 1e-3f);
        // What was cut was silent; the rest is the sound, sample for sample.
        ASSERT_LE(nb, na);
        ASSERT_LT(na - nb, size_t(2 * 44100 * 0.06));
        float cutPeak = 0;
        for (size_t i = 0; i < na - nb; ++i) cutPeak = std::max(cutPeak, std::abs(a[i]));
        EXPECT_LE(cutPeak, 1e-3f);
        EXPECT_EQ(std::memcmp(a + (na - nb), b, nb * sizeof(float)), 0);
        Mix_FreeChunk(whole);
        Mix_FreeChunk(cut);
    }
}

TEST(SdlAudio, PoolStreamsNeverTakeASourcesChannel) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    m.audio.poolCreate(16);
    int h = m.audio.poolLoad("sounds/Frozen1.mp3");
    m.audio.sourcePlay(7, "sounds/levelup.mp3", false, 1);
    ASSERT_TRUE(m.audio.sourcePlaying(7));
    // More plays than streams: each lands on one of the 16, the oldest
    // making way, and the source keeps playing.
    for (int i = 0; i < 40; ++i) {
        int stream = m.audio.poolPlay(h, 0.5f, i % 2 ? 0.2f : -1, 1, 0, 1);
        EXPECT_GE(stream, 1);
        EXPECT_LE(stream, 16);
    }
    EXPECT_TRUE(m.audio.sourcePlaying(7));
    m.audio.poolUnload(h);
    EXPECT_EQ(m.audio.poolPlay(h, 1, -1, 1, 0, 1), 0);
    int h2 = m.audio.poolLoad("sounds/newQ.mp3");
    m.audio.poolRelease();
    EXPECT_EQ(m.audio.poolPlay(h2, 1, -1, 1, 0, 1), 0);
    m.audio.sourceStop(7);
    EXPECT_FALSE(m.audio.sourcePlaying(7));
}

TEST(SdlAudio, MusicStreamsLoopsAndKeepsPlayingThroughVolumeChanges) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    m.audio.sourcePlay(3, "sounds/lobby.ogg", true, 0.8f);
    EXPECT_TRUE(m.audio.sourcePlaying(3));
    m.audio.sourceVolume(3, 0);
    EXPECT_TRUE(m.audio.sourcePlaying(3));
    m.audio.sourceVolume(3, 0.8f);
    // A short sound on another source does not stop the music.
    m.audio.sourcePlay(4, "sounds/select.mp3", false, 1);
    EXPECT_TRUE(m.audio.sourcePlaying(3));
    EXPECT_FALSE(m.audio.sourcePlaying(5));
    m.audio.sourceStop(3);
    EXPECT_FALSE(m.audio.sourcePlaying(3));
}

// ------------------------------------------------------------ the mix

namespace {
// The mixer on SDL's disk driver: what it puts out lands in a file, written
// a little faster than real time.
struct DiskMixer {
    std::string file;
    std::unique_ptr<sdl::MixerAudio> audio;
    DiskMixer() {
        file = std::filesystem::temp_directory_path() / ("talvo-mix-" + testtools::processTag() + ".raw");
        std::filesystem::remove(file);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        audio = std::make_unique<sdl::MixerAudio>(Storage::assetsDir());
    }
    ~DiskMixer() {
        audio.reset();
        std::filesystem::remove(file);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Bytes per sample of the device (float, or 16 bits before the float mix).
    size_t sampleBytes() const {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        return format == AUDIO_S16SYS ? 2 : 4;
    }
    size_t written() const {
        std::error_code ec;
        auto n = std::filesystem::file_size(file, ec);
        return ec ? 0 : size_t(n);
    }
    // Waits until `seconds` more of sound are out, then closes the device
    // and returns the stereo samples written from `from` (bytes) on.
    std::vector<float> record(size_t from, double seconds) {
        size_t bytesPer = sampleBytes();
        size_t want = from + size_t(seconds * 44100) * 2 * bytesPer;
        for (int i = 0; i < 6000 && written() < want; ++i) SDL_Delay(5);
        audio.reset();
        std::ifstream in(file, std::ios::binary);
        in.seekg(std::streamoff(from));
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> out(bytes.size() / bytesPer);
        for (size_t i = 0; i < out.size(); ++i) {
            if (bytesPer == 2) {
                int16_t v;
                std::memcpy(&v, &bytes[i * 2], 2);
                out[i] = float(v) / 32768.0f;
            } else {
                std::memcpy(&out[i], &bytes[i * 4], 4);
            }
        }
        return out;
    }
};
float peakOf(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::abs(v[i]));
    return p;
}
}  // namespace

TEST(SdlAudio, OverlappingEffectsDoNotClip) {
    DiskMixer m;
    ASSERT_TRUE(m.audio->ok());
    m.audio->poolCreate(16);
    int loud = m.audio->poolLoad("sounds/newRhit.mp3");
    int other = m.audio->poolLoad("sounds/talvoDeath.mp3");
    size_t at = m.written();
    // One sound alone, then a burst of sixteen at full volume.
    m.audio->poolPlay(loud, 1, -1, 1, 0, 1);
    SDL_Delay(60);  // some tenths of a second of sound at this rate
    size_t burst = m.written();
    for (int i = 0; i < 16; ++i) m.audio->poolPlay(i % 3 ? loud : other, 1, -1, 1, 0, 1);
    size_t bytesPer = m.sampleBytes();
    std::vector<float> out = m.record(at, 3.0);
    ASSERT_GE(out.size(), size_t(2.5 * 44100) * 2) << "the driver wrote too little in time";
    size_t alone = (burst - at) / bytesPer;
    ASSERT_GT(out.size(), alone);
    float single = peakOf(out, 0, alone), busiest = peakOf(out, alone);
    EXPECT_GT(single, 0.25f) << "a lone effect is clearly heard";
    EXPECT_LE(busiest, MixLimiter::kCeiling + 1e-4f) << "the burst stays under the ceiling";
    EXPECT_GT(busiest, single) << "the burst is louder than one sound";
}

TEST(SdlAudio, TheLimiterLeavesRoomAndHoldsTheCeilingThenRecovers) {
    MixLimiter lim;
    // Quiet: scaled by the make-up gain alone.
    std::vector<float> quiet{0.1f, -0.2f, 0.3f, 0.0f};
    auto q = quiet;
    lim.process(q.data(), 2, 2);
    for (size_t i = 0; i < q.size(); ++i) EXPECT_FLOAT_EQ(q[i], quiet[i] * MixLimiter::kMakeup);
    // The mixer's loudest sum (its clamp at 1), uneven across the channels.
    std::vector<float> loud(2 * 4410);
    for (size_t f = 0; f < loud.size() / 2; ++f) {
        loud[2 * f] = f % 2 ? 1.0f : -1.0f;
        loud[2 * f + 1] = 0.5f;
    }
    lim.process(loud.data(), int(loud.size() / 2), 2);
    EXPECT_LE(peakOf(loud), MixLimiter::kCeiling + 1e-6f);
    EXPECT_NEAR(std::abs(loud[2]) / loud[3], 2.0f, 1e-4f) << "one gain for both channels";
    // A second of quiet later the gain is back.
    std::vector<float> after(2 * 44100, 0.1f);
    lim.process(after.data(), int(after.size() / 2), 2);
    EXPECT_FLOAT_EQ(after.back(), 0.1f * MixLimiter::kMakeup);
}

// The lobby music loops without a seam: across its loop point, as played by
// the mixer, it is no quieter than anywhere inside the tune.
TEST(SdlAudio, TheLobbyMusicLoopsWithoutADip) {
    DiskMixer m;
    ASSERT_TRUE(m.audio->ok());
    Mix_Music* probe = Mix_LoadMUS((Storage::assetsDir() + "/sounds/lobby.ogg").c_str());
    ASSERT_TRUE(probe);
    double loop = Mix_MusicDuration(probe);
    Mix_FreeMusic(probe);
    ASSERT_GT(loop, 5.0);
    size_t at = m.written();
    m.audio->sourcePlay(1, "sounds/lobby.ogg", true, 1);
    std::vector<float> out = m.record(at, loop + 2.0);
    ASSERT_GE(out.size(), size_t((loop + 1.5) * 44100) * 2) << "the driver wrote too little in time";

    size_t start = 0;
    while (start < out.size() && std::abs(out[start]) < 1e-4f) ++start;
    start /= 2;  // frames
    const size_t window = 2205;  // 50 ms
    auto rmsDb = [&](double from) {
        size_t f0 = start + size_t(from * 44100);
        double sum = 0;
        for (size_t i = 2 * f0; i < 2 * (f0 + window) && i < out.size(); ++i) sum += double(out[i]) * out[i];
        return 10 * std::log10(sum / double(2 * window) + 1e-20);
    };
    double inside = 0;  // the quietest moment well inside the tune
    for (double t = 0.5; t + 0.55 < loop; t += 0.05) inside = std::min(inside, rmsDb(t));
    double seam = 0;
    for (double t = loop - 0.3; t < loop + 0.3; t += 0.01) seam = std::min(seam, rmsDb(t));
    ASSERT_LT(inside, -3);
    EXPECT_GT(seam, inside - 3) << "loop point " << seam << " dB, inside the tune at least " << inside << " dB";
}

// The module the app loads after its first frame: found beside the
// executable in a build tree, its device plays; a missing file, a file that
// is not a shared object, one without the entry and a caller of another
// version each get no device and say why.
TEST(SoundModule, OpensItsDeviceAndRefusesWhatIsNotIt) {
    DummyDriver driver;
    const std::string path = sdl::soundModulePath();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::string error;
    {
        auto device = sdl::openSoundModule(path, Storage::assetsDir(), error);
        ASSERT_TRUE(device) << error;
        device->poolCreate(4);
        const int h = device->poolLoad("sounds/newQ.mp3");
        EXPECT_EQ(h, 1);
        EXPECT_GT(device->poolPlay(h, 1, -1, 1, 0, 1), 0) << "the module's device resolves paths in the assets";
        device->pauseAll(true);
        EXPECT_TRUE(device->paused());
    }
    const auto dir = std::filesystem::temp_directory_path() / ("talvo-module-" + testtools::processTag());
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "junk.so") << "not an ELF file";
    // A real shared object without the entry: SDL's own, as this process maps it.
    std::string sdlLib;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line) && sdlLib.empty();)
        if (auto at = line.find('/'); at != std::string::npos && line.find("libSDL2-2.0.so") != std::string::npos)
            sdlLib = line.substr(at);
    struct Case {
        std::string path, says;
    };
    std::vector<Case> cases = {{(dir / "missing.so").string(), "not loaded"}, {(dir / "junk.so").string(), "not loaded"}};
    if (!sdlLib.empty()) cases.push_back({sdlLib, "has no talvo_sound_open"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        error.clear();
        EXPECT_FALSE(sdl::openSoundModule(c.path, Storage::assetsDir(), error));
        EXPECT_NE(error.find(c.path + " " + c.says), std::string::npos) << error;
    }
    void* so = SDL_LoadObject(path.c_str());
    ASSERT_TRUE(so);
    auto open = reinterpret_cast<sdl::SoundModuleOpen>(SDL_LoadFunction(so, sdl::kSoundModuleEntry));
    ASSERT_TRUE(open);
    EXPECT_EQ(open(sdl::kSoundModuleVersion + 1, ""), nullptr);
    std::filesystem::remove_all(dir);
}

namespace {
// What a device was told, in order.
struct ToldDevice final : sdl::SoundDevice {
    std::vector<std::string> ops;
    float lastVolume = -1;
    bool pausedNow = false;
    int nextHandle = 1;
    void tell(std::string op) { ops.push_back(std::move(op)); }
    void sourcePlay(int s, const std::string& c, bool loop, float v) override {
        tell((loop ? "loop " : "play ") + c + " " + std::to_string(s));
        lastVolume = v;
    }
    void sourceStop(int s) override { tell("stop " + std::to_string(s)); }
    void sourceVolume(int s, float) override { tell("volume " + std::to_string(s)); }
    bool sourcePlaying(int) override { return false; }
    void poolCreate(int n) override { tell("create " + std::to_string(n)); }
    int poolLoad(const std::string& p) override {
        tell("load " + p);
        return nextHandle++;
    }
    int poolPlay(int h, float, float, int, int, float) override {
        tell("effect " + std::to_string(h));
        return 0;
    }
    void poolUnload(int h) override { tell("unload " + std::to_string(h)); }
    void poolRelease() override { tell("release"); }
    void pauseAll(bool p) override { pausedNow = p; }
    bool paused() const override { return pausedNow; }
};
}  // namespace

// Until the module is there: the pool's loads get the handles the device
// will give, the music playing (its last volume) and the pause carry over;
// one-shots, effects and stopped music do not; a released pool is gone.
TEST(SoundModule, TheDeviceHearsWhatWasAskedBeforeIt) {
    sdl::PendingAudio pending;
    pending.poolCreate(16);
    EXPECT_EQ(pending.poolLoad("sounds/a.mp3"), 1);
    EXPECT_EQ(pending.poolLoad("sounds/b.mp3"), 2);
    EXPECT_EQ(pending.poolLoad("sounds/c.mp3"), 3);
    pending.poolUnload(2);
    EXPECT_EQ(pending.poolPlay(1, 1, -1, 1, 0, 1), 0);
    pending.sourcePlay(5, "sounds/select.mp3", false, 1);
    pending.sourcePlay(7, "sounds/lobby.ogg", true, 0.5f);
    pending.sourceVolume(7, 0.8f);
    pending.sourceStop(5);
    pending.pauseAll(true);
    EXPECT_TRUE(pending.sourcePlaying(7));
    EXPECT_FALSE(pending.sourcePlaying(5));

    ToldDevice device;
    EXPECT_TRUE(pending.replayOnto(device));
    EXPECT_TRUE(device.pausedNow);
    const std::vector<std::string> want = {"create 16",      "load sounds/a.mp3", "load sounds/b.mp3", "unload 2",
                                           "load sounds/c.mp3", "loop sounds/lobby.ogg 7"};
    EXPECT_EQ(device.ops, want);
    EXPECT_FLOAT_EQ(device.lastVolume, 0.8f);

    // Music stopped and a pool released before the device: nothing to hear.
    sdl::PendingAudio later;
    later.poolCreate(8);
    later.poolLoad("sounds/a.mp3");
    later.poolRelease();
    later.sourcePlay(9, "sounds/lobby.ogg", true, 1);
    later.sourceStop(9);
    EXPECT_FALSE(later.sourcePlaying(9));
    ToldDevice quiet;
    EXPECT_TRUE(later.replayOnto(quiet));
    EXPECT_TRUE(quiet.ops.empty());

    // A device that numbers its sounds otherwise is reported.
    ToldDevice odd;
    odd.nextHandle = 10;
    EXPECT_FALSE(pending.replayOnto(odd));
}
