/*
 * Checks the sound manager through the harness's recording audio, which logs each call with its
 * operation, name, id and volumes. Effects go through a pool that is created and loaded when the
 * manager comes up, while lobby sounds and music use sources with their own volume. Options change
 * volumes and do not suppress calls, so a muted sound is still recorded, at volume 0. The later
 * tests cover quitting, scene changes and saved options, where the one manager must outlive the
 * scenes.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "game/StateFixture.h"

using namespace eng;
using talvo::SoundManager;

namespace {
// The order matters: loading is compared with this list entry by entry, so a new effect must be
// added at the position where the manager loads it.
const std::vector<std::string> kFiles = {"talvoDeath.mp3", "newQ.mp3",      "newW.mp3",      "newE.mp3",
                                         "newRsound.mp3",  "normalFire0.mp3", "newQhit.mp3",   "newWhit.mp3",
                                         "newEhit.mp3",    "newRhit.mp3",   "normalHit.mp3", "newWQhit.mp3",
                                         "Frozen1.mp3",    "Static1.mp3"};

void soundScene(World& w) { talvo::scenes::addSoundManager(w); }

// A scene with nothing but the sound manager. No step is run, so the recording holds just what the
// manager did while the scene was loaded.
struct SoundWorld {
    Harness h;
    SoundManager* sm = nullptr;
    SoundWorld() {
        World::registerScene("SoundOnly", soundScene);
        h.load("SoundOnly");
        sm = h.world.find<SoundManager>();
    }
    // The latest call, valid only while the recording is not empty; loading the scene has already
    // filled it.
    const RecordingAudio::Call& last() { return h.audio().calls.back(); }
};
}  // namespace

TEST(SoundManager, LoadsTheFourteenEffectsOnceInOrder) {
    SoundWorld f;
    ASSERT_TRUE(f.sm);
    auto& calls = f.h.audio().calls;
    // One poolCreate and fourteen poolLoad calls, and nothing else. The pool must exist before the
    // first load, so the file at index i is found at call i + 1.
    ASSERT_EQ(calls.size(), 15u);
    EXPECT_EQ(calls[0].op, "poolCreate");
    EXPECT_EQ(calls[0].id, 16);
    for (size_t i = 0; i < kFiles.size(); ++i) {
        EXPECT_EQ(calls[i + 1].op, "poolLoad");
        EXPECT_EQ(calls[i + 1].name, "sounds/" + kFiles[i]);
    }
    EXPECT_TRUE(f.sm->object().kept());
    EXPECT_EQ(SoundManager::instance.get(), f.sm);
}

TEST(SoundManager, EffectVolumesFollowTheEffectOption) {
    // Pairs each effect method with its file and the part of the effect volume it uses. A share of
    // 0.5 gives 0.5 with effects on and 0 with them off.
    struct Case {
        void (SoundManager::*op)();
        const char* file;
        float share;  // of the effect volume
    };
    const Case cases[] = {{&SoundManager::talvoDeath, "talvoDeath.mp3", 1}, {&SoundManager::QSound, "newQ.mp3", 1},
                          {&SoundManager::WSound, "newW.mp3", 1},          {&SoundManager::ESound, "newE.mp3", 1},
                          {&SoundManager::RSound, "newRsound.mp3", 1},     {&SoundManager::NormalID, "normalFire0.mp3", 1},
                          {&SoundManager::QhitID, "newQhit.mp3", 1},       {&SoundManager::WhitID, "newWhit.mp3", 1},
                          {&SoundManager::EhitID, "newEhit.mp3", 1},       {&SoundManager::RhitID, "newRhit.mp3", 1},
                          {&SoundManager::NormalHitID, "normalHit.mp3", 1}, {&SoundManager::WotherHitID, "newWQhit.mp3", 1},
                          {&SoundManager::FrozenSound, "Frozen1.mp3", 0.5f}, {&SoundManager::StaticSound, "Static1.mp3", 1}};
    SoundWorld f;
    for (bool on : {true, false}) {
        if (on)
            f.sm->SFXOn();
        else
            f.sm->SFXmute();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (on ? " on" : " off"));
            (f.sm->*c.op)();
            // The call under test has just been made, so the last entry belongs to it; a missing
            // play would leave the previous file's name here.
            auto& call = f.last();
            EXPECT_EQ(call.op, "poolPlay");
            EXPECT_EQ(call.name, std::string("sounds/") + c.file);
            EXPECT_FLOAT_EQ(call.a, on ? c.share : 0);
            EXPECT_FLOAT_EQ(call.b, call.a);  // right follows left
        }
    }
}

TEST(SoundManager, LobbySoundsPlayAtTheEffectVolumeFromTheStart) {
    SoundWorld f;
    struct Case {
        void (SoundManager::*op)();
        const char* clip;
    };
    for (bool on : {true, false}) {
        // Writes the volume field directly, without SFXOn or SFXmute, so the lobby sounds are
        // shown to read it at each play.
        f.sm->SoundVolume = on ? 1.f : 0.f;
        for (Case c : {Case{&SoundManager::ItemBuySound, "sounds/buy.mp3"},
                       {&SoundManager::LvUpSound, "sounds/levelup.mp3"},
                       {&SoundManager::ItemSelectSound, "sounds/select.mp3"}}) {
            SCOPED_TRACE(c.clip);
            (f.sm->*c.op)();
            auto& calls = f.h.audio().calls;
            ASSERT_GE(calls.size(), 2u);
            // The volume must be set before the clip starts, and on the same source. Hence the
            // last two calls are taken as a pair and their ids compared.
            auto& vol = calls[calls.size() - 2];
            auto& play = calls.back();
            EXPECT_EQ(vol.op, "volume");
            EXPECT_FLOAT_EQ(vol.a, on ? 1 : 0);
            EXPECT_EQ(play.op, "play");
            EXPECT_EQ(play.name, c.clip);
            EXPECT_EQ(vol.id, play.id);
        }
    }
}

TEST(SoundManager, MusicOptionChangesOnlyTheVolume) {
    SoundWorld f;
    f.sm->BGMstart();
    auto& audio = f.h.audio();
    EXPECT_EQ(audio.calls.back().op, "play");
    EXPECT_EQ(audio.calls.back().name, "sounds/lobby.ogg");
    // Remembered so that the playing state of this very source can be asked for after the volume
    // changes.
    int source = audio.calls.back().id;
    f.sm->BGMmute();
    EXPECT_FLOAT_EQ(audio.calls.back().a, 0);
    f.sm->BGMOn();
    EXPECT_FLOAT_EQ(audio.calls.back().a, 0.8f);
    // Muting and unmuting must leave the music running: one play in all, and the source is still
    // active.
    EXPECT_EQ(audio.count("play"), 1);  // not restarted
    EXPECT_TRUE(audio.sourcePlaying(source));
    f.sm->BGMStop();
    EXPECT_FALSE(audio.sourcePlaying(source));
}

TEST(SoundManager, QuitUnloadsEveryHandleThenReleases) {
    SoundWorld f;
    f.h.world.queueQuit();
    // Quitting is only queued above; this step carries it out.
    f.h.step();
    auto& calls = f.h.audio().calls;
    std::vector<int> unloaded;
    for (auto& c : calls)
        if (c.op == "poolUnload") unloaded.push_back(c.id);
    // Handles count from 1 in load order, so the fourteen effects have 1 to 14. Comparing the full
    // list finds a handle that is left out, unloaded twice or out of order.
    EXPECT_EQ(unloaded, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // The release has to come after the unloads, since the handles belong to the pool.
    EXPECT_EQ(calls.back().op, "poolRelease");
    EXPECT_EQ(f.h.audio().count("poolRelease"), 1);
}

TEST(SoundManager, SurvivesSceneChangesAndIsNeverMadeTwice) {
    talvo::registerGame();
    Harness h;
    h.load("Shop");
    SoundManager* first = h.world.find<SoundManager>();
    ASSERT_TRUE(first);
    h.step();
    h.load("Stage");
    h.step();
    // Coming back to the scene that brought the first manager must not leave a second one beside
    // the survivor.
    h.load("Shop");
    h.step();
    EXPECT_EQ(h.world.findAll<SoundManager>().size(), 1u);
    EXPECT_EQ(h.world.find<SoundManager>(), first);
    // Still the fourteen loads of the first manager: a duplicate that loaded its effects before
    // being dropped would raise this count.
    EXPECT_EQ(h.audio().count("poolLoad"), 14);
    EXPECT_EQ(h.audio().count("poolCreate"), 1);
}

// A run entered straight from the command line (`--scene Stage`) never saw
// the lobby: the saved options still hold from its first sound.
class SoundOptionsAtStart : public talvo::testing::StateTest {};

TEST_F(SoundOptionsAtStart, TheSavedOptionsHoldInARunStartedWithoutTheLobby) {
    struct Case {
        bool sfx, bgm;
        float effect, music;
    };
    for (Case c : {Case{false, false, 0, 0}, Case{true, false, 1, 0}, Case{false, true, 0, 0.8f}}) {
        SCOPED_TRACE(std::string("sfx ") + (c.sfx ? "on" : "off") + ", music " + (c.bgm ? "on" : "off"));
        // The save has to be written before the scene is loaded, as the options are taken from it
        // while the run starts.
        writeSave(nlohmann::json{{"firstPlayer", false}, {"sfxValue", c.sfx}, {"bGMvalue", c.bgm}}.dump());
        Harness h;
        h.load("Stage");
        h.step(2);
        h.key(Key::Q);
        h.step();
        // Starts at -1, which is no real volume, so a sound that was not played cannot pass for
        // one played at 0.
        float played = -1;
        for (auto& call : h.audio().calls)
            if (call.op == "poolPlay" && call.name == "sounds/newQ.mp3") played = call.a;
        EXPECT_FLOAT_EQ(played, c.effect);
        auto* sm = h.world.find<SoundManager>();
        ASSERT_TRUE(sm && sm->BGM.get());
        // Music that is on has the volume 0.8, the same as after BGMOn; the two options are mixed
        // in the cases to show that they do not affect each other.
        EXPECT_FLOAT_EQ(sm->BGM->volume, c.music);
    }
}
