#include <gtest/gtest.h>

#include "SkillFixture.h"

using namespace eng;

namespace {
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
        db->Symmetry = right;
        h.load("Stage");  // the record survives; the set is placed by the option
        h.step(2);
        auto* sm = h.world.find<talvo::SkillManager>();
        ASSERT_TRUE(sm);
        Object* pack = h.world.findObject("Pack/SkillPack");
        ASSERT_TRUE(pack);
        ASSERT_TRUE(sm->QskillPool.table);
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
