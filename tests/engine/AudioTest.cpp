// Sound: sources and the effect pool as the recording backend sees them.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

using namespace eng;

// Plays sounds through AudioSource and SoundPool and reads what reached the backend from the
// harness's RecordingAudio, which keeps calls in order with an operation, a name, an id and
// numbers. The tests index into that list, so an added or reordered sound call shifts the entries
// they look at. The last test uses a RecordingAudio directly to check that its list stays bounded
// over a long session.
TEST(AudioSources, PlayStopAndVolumeReachTheBackend) {
    Harness h;
    auto& o = h.world.create("Music");
    auto& src = o.add<AudioSource>();
    src.clip = "Bgm.mp3";
    src.loop = true;
    // Setting the field before play sends nothing; the value travels with the play call. Only
    // setVolume on the playing source adds a "volume" call, hence three calls in all.
    src.volume = 0.5f;
    EXPECT_FALSE(src.playing());
    src.play();
    EXPECT_TRUE(src.playing());
    src.setVolume(0.25f);
    src.stop();
    EXPECT_FALSE(src.playing());
    auto& calls = h.audio().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, "play");
    EXPECT_EQ(calls[0].name, "Bgm.mp3");
    EXPECT_FLOAT_EQ(calls[0].a, 0.5f);
    EXPECT_EQ(calls[1].op, "volume");
    EXPECT_FLOAT_EQ(calls[1].a, 0.25f);
    EXPECT_EQ(calls[2].op, "stop");
    EXPECT_EQ(calls[0].id, calls[2].id);
}

TEST(AudioSources, CopiesAreSeparateSourcesAndStopWhenDestroyed) {
    Harness h;
    auto& proto = h.world.create("Sfx");
    auto& a = proto.add<AudioSource>();
    a.clip = "Hit.mp3";
    a.playOnCreate = true;  // plays as soon as the copy exists
    // The flag was set after the source had been created, so the original has to be started by
    // hand; only the copy starts by itself.
    a.play();
    auto& copy = h.world.instantiate(proto);
    int copyId = copy.get<AudioSource>()->id();
    EXPECT_NE(a.id(), copyId);
    EXPECT_TRUE(h.audio().sourcePlaying(copyId));
    h.world.destroy(copy);
    // The check for silence comes after a step, which lets the world finish the destruction.
    h.step();
    EXPECT_FALSE(h.audio().sourcePlaying(copyId));
    EXPECT_TRUE(a.playing()) << "the original plays on";
}

TEST(SoundPoolTest, HandlesAndVolumes) {
    Harness h;
    SoundPool pool;
    pool.create(10);
    int dash = pool.load("Dash.mp3");
    int hit = pool.load("Hit.mp3");
    EXPECT_NE(dash, hit);
    EXPECT_GT(dash, 0);
    pool.play(dash, 0.8f);             // right -1: same as left
    pool.play(hit, 0.2f, 0.6f, 1, 0, 1.5f);
    pool.unload(dash);
    pool.release();
    // Entry 0 is the create and 1 and 2 are the loads, so the two plays are entries 3 and 4.
    auto& calls = h.audio().calls;
    ASSERT_EQ(h.audio().count("poolPlay"), 2);
    EXPECT_EQ(calls[3].name, "Dash.mp3");
    EXPECT_FLOAT_EQ(calls[3].a, 0.8f);
    EXPECT_FLOAT_EQ(calls[3].b, 0.8f);
    EXPECT_EQ(calls[4].name, "Hit.mp3");
    EXPECT_FLOAT_EQ(calls[4].b, 0.6f);
    EXPECT_EQ(h.audio().count("poolUnload"), 1);
    EXPECT_EQ(h.audio().count("poolRelease"), 1);
    EXPECT_EQ(calls[0].op, "poolCreate");
    // For "poolCreate" the id field carries the requested size, not a handle.
    EXPECT_EQ(calls[0].id, 10);
}

TEST(AudioRecording, KeepsTheLatestCallsOnlyAndHandlesStartAgainAfterRelease) {
    RecordingAudio rec;
    // A long headless session: many runs, each loading and releasing its sounds.
    for (int run = 0; run < 300; ++run) {
        rec.poolCreate(8);
        int a = rec.poolLoad("sounds/a.wav");
        int b = rec.poolLoad("sounds/b.wav");
        // Release starts the handles again, so the first load of each run gets 1.
        EXPECT_EQ(a, 1);
        for (int i = 0; i < 40; ++i) rec.poolPlay(i % 2 ? a : b, 1, 1, 1, 0, 1);
        rec.poolUnload(a);
        rec.poolUnload(b);
        rec.poolRelease();
    }
    EXPECT_LE(rec.calls.size(), RecordingAudio::kMaxCalls);
    // A run makes 1 create, 2 loads, 40 plays, 2 unloads and 1 release, 46 calls. Whatever is no
    // longer in the list must have been counted as dropped.
    EXPECT_EQ(rec.calls.size() + rec.dropped, size_t(300 * 46));
    EXPECT_TRUE(rec.loaded.empty());
    EXPECT_EQ(rec.calls.back().op, "poolRelease");
    // The list ends with play, unload, unload, release, so the fourth from the end is the last
    // play. Its i is 39, which is odd and so played a.
    const auto& lastPlay = rec.calls[rec.calls.size() - 4];
    EXPECT_EQ(lastPlay.op, "poolPlay");
    EXPECT_EQ(lastPlay.name, "sounds/a.wav");
}
