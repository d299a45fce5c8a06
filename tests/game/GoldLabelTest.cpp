// The floating gold labels: placed where the enemy died, rising and fading
// over one second, given back to the pool of 30, and the gold counted even
// when every label is busy.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/hud/GoldCtrl.h"
#include "game/hud/UIManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace {

// Starts the Stage scene and runs its first frame before a test touches it. The pointers are
// borrowed from h.world, so they hold only while h lives and this scene stays loaded. The target
// is a plain object in an enemy's place, as the tests only need its position.
struct GoldRun {
    eng::Harness h;
    talvo::UIManager* ui = nullptr;
    talvo::PlayerDatabase* db = nullptr;
    eng::Object* target = nullptr;

    explicit GoldRun(double step = 1.0 / 60.0) : h(step) {
        talvo::registerGame();
        h.load("Stage");
        h.step();
        ui = h.world.find<talvo::UIManager>();
        db = h.world.find<talvo::PlayerDatabase>();
        target = &h.world.create("Target");
    }
    // Null when the slot is free: a slot points at its label only while that label is in use.
    eng::Object* label(int slot) { return ui->goldArray[size_t(slot)].get(); }
    eng::RectTransform& rect(eng::Object* o) { return *o->get<eng::RectTransform>(); }
    float alpha(eng::Object* o) { return o->get<eng::Text>()->color.a; }
    int onScreen() {
        int n = 0;
        for (auto& s : ui->goldArray) n += s.get() ? 1 : 0;
        return n;
    }
};

}  // namespace

// No frame runs between the calls and the checks, so text, place, slot and gold must all be set
// inside InGameGold itself.
TEST(GoldLabel, ShowsThePlusAtTheEnemysScreenPositionAndCounts) {
    GoldRun g;
    ASSERT_EQ(g.ui->goldArray.size(), 30u);
    auto* pack = g.h.world.findObject("Canvas/GoldCom");
    ASSERT_EQ(pack->transform.childCount(), 30);
    g.db->InGameGold = 10;
    // The view is 10 units high on 1080 pixels, centred on the origin.
    g.target->transform.localPosition = {2, 1};
    g.ui->InGameGold(*g.target, 25);
    eng::Object* l = g.label(0);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->activeInScene());
    EXPECT_EQ(l->parent(), pack);
    EXPECT_EQ(l->get<eng::Text>()->text, "+ 25");
    // 1080 pixels for 10 units is 108 a unit: 2 units right of the centre at 960 adds 216, and 1
    // unit up from 540 adds 108.
    EXPECT_NEAR(g.rect(l).position().x, 960 + 216, 1e-2);
    EXPECT_NEAR(g.rect(l).position().y, 540 + 108, 1e-2);
    EXPECT_EQ(g.db->InGameGold, 35);
    // The next drop takes the next slot.
    g.ui->InGameGold(*g.target, 7);
    ASSERT_TRUE(g.label(1));
    EXPECT_NE(g.label(1), l);
    EXPECT_EQ(g.label(1)->get<eng::Text>()->text, "+ 7");
}

TEST(GoldLabel, RisesAndFadesForASecondThenGoesBackToThePool) {
    struct Case {
        double step;
        float rise;  // over the second of the fade: 0.3 a frame
    };
    // The rise is a fixed step per frame while the fade goes by time, so the frame rate changes
    // the height: 60 frames of 0.3 give 18, 30 frames give 9.
    for (Case c : {Case{1.0 / 60, 18}, Case{1.0 / 30, 9}}) {
        SCOPED_TRACE(c.step);
        GoldRun g(c.step);
        g.ui->InGameGold(*g.target, 5);
        eng::Object* l = g.label(0);
        g.rect(l).setPosition({700, 500});
        // Rounded, since a quotient just under 30 would be cut to 29.
        int perSecond = int(std::lround(1 / c.step));
        g.h.step();  // the label's first frame
        float startY = g.rect(l).position().y;
        g.h.step(perSecond / 2);
        EXPECT_NEAR(g.alpha(l), 0.5f, 0.04f);
        // With the first frame this makes one second in all. Only 59 of the 60 frames come after
        // startY, a rise of 17.7, which the tolerance of 0.6 allows.
        g.h.step(perSecond / 2 - 1);
        EXPECT_NEAR(g.rect(l).position().y - startY, c.rise, 0.6f);
        auto* gc = l->get<talvo::GoldCtrl>();
        // Finished on the frame after it went clear, back in the pool the
        // frame after that.
        ASSERT_TRUE(g.h.world.now() < 1.0 + 2 * c.step + 1.0);
        int frames = 0;
        // The cap of 5 makes a label that never comes back fail the test instead of hanging it.
        while (g.label(0) && frames < 5) {
            g.h.step();
            ++frames;
        }
        EXPECT_FALSE(g.label(0));
        EXPECT_LE(frames, 3);
        EXPECT_FALSE(l->activeSelf());
        // The label object outlives its use, so l and gc can still be read. Its counters and alpha
        // must be reset by now, or the next drop would start half faded.
        EXPECT_EQ(gc->Live, 0);
        EXPECT_FALSE(gc->First);
        EXPECT_EQ(g.alpha(l), 1.f);
    }
}

TEST(GoldLabel, AllThirtyBusyStillAddsTheGold) {
    GoldRun g;
    g.db->InGameGold = 0;
    for (int i = 0; i < 30; ++i) g.ui->InGameGold(*g.target, 10);
    EXPECT_EQ(g.onScreen(), 30);
    g.ui->InGameGold(*g.target, 99);
    EXPECT_EQ(g.onScreen(), 30);
    // 30 drops of 10 and the one without a label: 300 + 99. The loop below checks that the 99 did
    // not overwrite a busy label.
    EXPECT_EQ(g.db->InGameGold, 399);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(g.label(i)->get<eng::Text>()->text, "+ 10");
    // Once they have faded there is room again.
    g.h.step(65);
    // The fade takes 60 frames and the return a few more, so 65 are enough.
    EXPECT_EQ(g.onScreen(), 0);
    g.ui->InGameGold(*g.target, 4);
    EXPECT_EQ(g.onScreen(), 1);
}

TEST(GoldLabel, ARecycledLabelStartsOpaqueAndFadesAgain) {
    GoldRun g;
    g.ui->InGameGold(*g.target, 1);
    eng::Object* first = g.label(0);
    g.h.step(65);
    ASSERT_FALSE(g.label(0));
    g.ui->InGameGold(*g.target, 2);
    ASSERT_EQ(g.label(0), first) << "the lowest free copy again";
    EXPECT_EQ(g.alpha(first), 1.f);
    EXPECT_EQ(first->get<eng::Text>()->text, "+ 2");
    // 31 of 60 frames leave about 0.48, so the second fade starts from the beginning and takes as
    // long as the first.
    g.h.step(31);
    EXPECT_NEAR(g.alpha(first), 0.5f, 0.04f);
    g.h.step(35);
    EXPECT_FALSE(g.label(0));
}

TEST(GoldLabel, WhilePausedItRisesButDoesNotFade) {
    GoldRun g;
    g.ui->InGameGold(*g.target, 3);
    eng::Object* l = g.label(0);
    g.h.step(10);
    float a = g.alpha(l);
    float y = g.rect(l).position().y;
    g.ui->Pause();
    g.h.step(120);
    EXPECT_EQ(g.alpha(l), a);
    // 120 paused frames at 0.3 each still lift it by 36, while the alpha stays exactly as it was.
    EXPECT_NEAR(g.rect(l).position().y - y, 36, 0.5f);
    EXPECT_EQ(g.label(0), l);
    g.ui->Play();
    // 10 frames before the pause and 70 after it are more than the 60 of the fade.
    g.h.step(70);
    EXPECT_FALSE(g.label(0));
}
