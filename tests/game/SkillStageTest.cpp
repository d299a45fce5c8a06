/*
 * Runs the skill buttons in the real "Stage" scene instead of the hand-built fixture. Touches and
 * keys go in through the harness, and the results are read from the skill manager's pools and
 * cooldowns and from the recorded sounds. The steps after loading are needed before the manager's
 * buttons and pools can be used. One test covers both button layouts, the other the pause.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"

using namespace eng;

namespace {
// Counts effect plays in the whole recording, so an expected 1 also means that the file was not
// played earlier in the run.
int playsOf(Harness& h, const std::string& file) {
    int n = 0;
    for (auto& c : h.audio().calls)
        if (c.op == "poolPlay" && c.name == "sounds/" + file) ++n;
    return n;
}
}  // namespace

// The real "Stage": the buttons the hero controller places cast through the
// skill manager into pools under the scene's skill pack.
TEST(SkillStage, ButtonsOfThePlacedSetCastIntoThePools) {
    talvo::registerGame();
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        Harness h;
        h.load("Stage");
        auto* db = h.world.find<talvo::PlayerDatabase>();
        // The first load exists just to create the record, so that the option can be set before
        // the set is placed.
        db->Symmetry = right;
        h.load("Stage");  // the record survives; the set is placed by the option
        h.step(2);
        auto* sm = h.world.find<talvo::SkillManager>();
        ASSERT_TRUE(sm);
        Object* pack = h.world.findObject("Pack/SkillPack");
        ASSERT_TRUE(pack);
        ASSERT_TRUE(sm->QskillPool.table);
        // The first table entry stands for the pool: its copies belong under the scene's pack, not
        // at the top level.
        EXPECT_EQ(sm->QskillPool.table->at(0).gameObject->parent(), pack);
        std::string set = right ? "Canvas/SkillButtonComR(Clone)" : "Canvas/SkillButtonComL(Clone)";
        ASSERT_TRUE(h.world.findObject(set));
        EXPECT_EQ(sm->Buttons[0].get(), h.world.findObject(set + "/Button0"));

        h.tap(h.centerOf(set + "/Button0"));
        EXPECT_EQ(playsOf(h, "newQ.mp3"), 1);
        EXPECT_EQ(sm->QskillPool.activeItems().size(), 1u);
        EXPECT_TRUE(sm->Grey[0]->activeSelf());
        h.tap(h.centerOf(set + "/Button4"));
        EXPECT_EQ(playsOf(h, "normalFire0.mp3"), 1);
        h.key(Key::W);
        h.step();
        EXPECT_EQ(playsOf(h, "newW.mp3"), 1);
    }
}

// Paused from the pause button: keys, taps on the skill buttons and the
// operations the buttons call all cast nothing; after resuming a key casts.
TEST(SkillStage, NothingIsCastWhilePaused) {
    talvo::registerGame();
    Harness h;
    h.load("Stage");
    h.step(5);
    auto* sm = h.world.find<talvo::SkillManager>();
    Object* player = h.world.findObject("Player");
    h.tap(h.centerOf("Canvas/PauseButton"));
    h.step();
    ASSERT_EQ(Time::scale(), 0.f);
    ASSERT_TRUE(h.world.findObject("Canvas/PausePanel"));
    const Vec2 at = player->transform.position();
    // Taken once the pause is in force, so sounds made up to then do not count against the casts
    // tried below.
    const size_t sounds = h.audio().calls.size();

    for (Key k : {Key::Q, Key::W, Key::E, Key::R, Key::A}) {
        h.key(k);
        h.step();
    }
    for (int i = 0; i < 5; ++i) h.tap(h.centerOf("Canvas/SkillButtonComL(Clone)/Button" + std::to_string(i)));
    sm->Qbutton();
    sm->Wbutton();
    sm->Ebutton();
    sm->Rbutton();
    sm->NormalAttack();
    h.step(30);

    EXPECT_EQ(player->transform.position(), at) << "no blink";
    for (const talvo::MemoryPool* pool : {&sm->QskillPool, &sm->WskillPool, &sm->EskillPool, &sm->RskillPool,
                                          &sm->AskillPool})
        EXPECT_TRUE(pool->activeItems().empty());
    for (float left : sm->ViewTime) EXPECT_LE(left, 0.f) << "no cooldown started";
    EXPECT_EQ(h.audio().calls.size(), sounds);

    h.tap(h.centerOf("Canvas/PausePanel/ResumeButton"));
    h.step();
    ASSERT_EQ(Time::scale(), 1.f);
    h.key(Key::Q);
    h.step();
    // A single play also shows that no request made during the pause was stored and carried out on
    // resuming.
    EXPECT_EQ(playsOf(h, "newQ.mp3"), 1);
    EXPECT_EQ(sm->QskillPool.activeItems().size(), 1u);
}
