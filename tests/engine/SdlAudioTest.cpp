// The SDL_mixer backend on SDL's dummy audio driver, with the committed
// sound files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/sdl/SdlAudio.h"
#include "engine/platform/Storage.h"

using namespace eng;

namespace {
struct DummyDriver {
    DummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};
struct Mixer {
    DummyDriver driver;  // before the mixer opens the device
    sdl::MixerAudio audio;
};
}  // namespace

TEST(SdlAudio, EverySoundFileTheGameLoadsDecodes) {
    Mixer m;
    ASSERT_TRUE(m.audio.ok());
    m.audio.poolCreate(16);
    const char* files[] = {"talvoDeath.mp3", "newQ.mp3",      "newW.mp3",       "newE.mp3",   "newRsound.mp3",
                           "normalFire0.mp3", "newQhit.mp3",  "newWhit.mp3",    "newEhit.mp3", "newRhit.mp3",
                           "normalHit.mp3",  "newWQhit.mp3", "Frozen1.mp3",    "Static1.mp3", "buy.mp3",
                           "levelup.mp3",    "select.mp3",   "lobby.mp3"};
    int expected = 1;
    for (const char* f : files) {
        int h = m.audio.poolLoad(std::string("sounds/") + f);
        EXPECT_EQ(h, expected++) << f;
        EXPECT_GT(m.audio.poolPlay(h, 0, -1, 1, 0, 1), 0) << f << " did not decode";
    }
    EXPECT_EQ(m.audio.poolPlay(m.audio.poolLoad("sounds/missing.mp3"), 1, -1, 1, 0, 1), 0);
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
    m.audio.sourcePlay(3, "sounds/lobby.mp3", true, 0.8f);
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
