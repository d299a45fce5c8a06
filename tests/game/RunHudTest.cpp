// The run's HUD as the player reads it: score and gold counting up after
// kills, the stage and its banner, the boss's bar, the layout against the
// controls on both layouts, the gold labels at the screen's edges and above
// the controls, and the shake of the drawn view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HeroFixture.h"
#include "StageFixture.h"
#include "game/hud/RunHud.h"
#include "game/hud/UIManager.h"

using talvo::EnemyCtrl;
using talvo::RunHud;
using talvo::testing::StageFixture;

namespace {

std::string text(const eng::Ref<eng::Text>& t) { return t.get() ? t->text : "<none>"; }

// Waits for the first wave and kills it.
int killFirstWave(StageFixture& f) {
    EXPECT_TRUE(f.stepWhile([&] { return f.ordinary().size() >= 1; }, 12));
    f.h.step(30);  // the whole wave is out and started
    return f.killAll();
}

// Fills the stage's quota so its boss comes, and waits for it.
EnemyCtrl* callBoss(StageFixture& f) {
    f.stepWhile([&] { return f.now() > 1.1; }, 2);
    f.db->EnemyDeathCount = f.db->WantEnemyCount[size_t(f.db->NowStage)];
    f.stepWhile([&] { return !f.bosses().empty(); }, 5);
    return f.bosses().empty() ? nullptr : f.bosses()[0];
}

bool overlap(eng::Rect a, eng::Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

TEST(RunHud, ScoreAndGoldCountUpToTheRunsValuesAfterKills) {
    StageFixture f;
    f.h.step();
    auto* hud = f.h.world.find<RunHud>();
    ASSERT_TRUE(hud);
    EXPECT_EQ(text(hud->ScoreText), "0");
    EXPECT_EQ(text(hud->GoldText), "0");
    ASSERT_GT(killFirstWave(f), 0);
    EXPECT_TRUE(f.stepWhile([&] { return f.db->InGameGold > 0; }, 1));
    f.h.step();
    const int score = f.db->InGameScore, gold = f.db->InGameGold;
    ASSERT_GT(gold, 10);
    // Counting: part of the way after a frame, there after a second.
    long long shown = std::stoll(text(hud->GoldText));
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, gold);
    f.h.step(60);
    EXPECT_EQ(text(hud->ScoreText), eng::fmt::N0(score));
    EXPECT_EQ(text(hud->GoldText), eng::fmt::N0(gold));
    // Large runs read with thousands separators.
    f.db->InGameScore = 1234567;
    f.h.step(90);
    EXPECT_EQ(text(hud->ScoreText), "1,234,567");
}

TEST(RunHud, StageAndBannerFollowNowStageAndTheBossBarItsHp) {
    StageFixture f;
    f.h.step();
    auto* hud = f.h.world.find<RunHud>();
    EXPECT_EQ(text(hud->StageText), "스테이지 1");
    EXPECT_TRUE(hud->Banner->activeInScene());
    EXPECT_EQ(text(hud->BannerText), "스테이지 1");
    EXPECT_FALSE(hud->BossBar->activeInScene());
    f.h.step(int(60 * hud->BannerTime) + 2);
    EXPECT_FALSE(hud->Banner->activeInScene()) << "the banner is short";

    EnemyCtrl* boss = callBoss(f);
    ASSERT_TRUE(boss);
    f.h.step(2);
    ASSERT_TRUE(hud->BossBar->activeInScene());
    EXPECT_NEAR(hud->BossFill->size.x, hud->BossFillWidth, 1e-3);
    boss->Ahit(false, boss->orHp / 4);
    f.h.step();
    EXPECT_NEAR(hud->BossFill->size.x, hud->BossFillWidth * 0.75f, 1);
    boss->Ahit(false, boss->orHp);  // hp below zero: the bar is empty, not negative
    f.h.step();
    EXPECT_FALSE(hud->BossBar->activeInScene()) << "the bar goes with the boss";
    EXPECT_GE(hud->BossFill->size.x, 0);
    // The next stage starts: its number and its banner.
    EXPECT_TRUE(f.stepWhile([&] { return f.db->NowStage == 1; }, 3));
    f.h.step();
    EXPECT_EQ(text(hud->StageText), "스테이지 2");
    EXPECT_TRUE(hud->Banner->activeInScene());
}

TEST(RunHud, ClearOfTheStickAndTheSkillButtonsOnBothLayouts) {
    for (bool symmetry : {false, true}) {
        SCOPED_TRACE(symmetry);
        herotest::StageRun run([&](talvo::PlayerDatabase& db) { db.Symmetry = symmetry; });
        run.h.step();
        auto* hud = run.h.world.find<RunHud>();
        // Everything the HUD shows, the boss's bar and the banner included.
        hud->BossBar->setActive(true);
        hud->Banner->setActive(true);
        std::vector<eng::Rect> controls;
        eng::Object* canvas = run.canvas();
        for (eng::Transform* t : canvas->transform.children()) {
            const std::string& n = t->object().name;
            if (n.rfind("joyStick", 0) == 0) controls.push_back(t->object().get<eng::RectTransform>()->screenRect());
            if (n.rfind("SkillButtonCom", 0) == 0)
                for (eng::Transform* b : t->children()) controls.push_back(b->object().get<eng::RectTransform>()->screenRect());
        }
        ASSERT_EQ(controls.size(), 6u);
        std::vector<eng::Object*> shown;
        std::function<void(eng::Object&)> walk = [&](eng::Object& o) {
            if (o.get<eng::Text>() || o.get<eng::Image>()) shown.push_back(&o);
            for (eng::Transform* c : o.transform.children()) walk(c->object());
        };
        walk(hud->object());
        ASSERT_GE(shown.size(), 8u);
        for (eng::Object* o : shown) {
            eng::Rect r = o->get<eng::RectTransform>()->screenRect();
            EXPECT_GE(r.y + r.h, 0);
            EXPECT_LE(r.y + r.h, float(eng::Screen::height) + 1) << o->name;
            for (const eng::Rect& c : controls) EXPECT_FALSE(overlap(r, c)) << o->name << " " << r.x << "," << r.y << " " << r.w << "x" << r.h << " vs " << c.x << "," << c.y << " " << c.w << "x" << c.h;
        }
        // The gold labels draw over the controls.
        auto index = [&](const char* prefix) {
            int i = 0, at = -1;
            for (eng::Transform* t : canvas->transform.children()) {
                if (t->object().name.rfind(prefix, 0) == 0) at = i;
                ++i;
            }
            return at;
        };
        EXPECT_GT(index("GoldCom"), index("joyStick"));
        EXPECT_GT(index("GoldCom"), index("SkillButtonCom"));
        EXPECT_LT(index("GoldCom"), index("GameOverPanel"));
    }
}

TEST(RunHud, GoldLabelsOfKillsAtTheEdgesStayOnScreen) {
    StageFixture f;
    f.h.step();
    auto* ui = f.h.world.find<talvo::UIManager>();
    auto& target = f.h.world.create("Target");
    // Corners and edge middles of the view and a little past them.
    const eng::Vec2 spots[] = {{-8.9f, 5}, {8.9f, 5}, {-8.9f, -5}, {8.9f, -5}, {0, 5.3f}, {9.4f, 0}, {0, -5.3f}};
    for (eng::Vec2 p : spots) {
        target.transform.localPosition = p;
        ui->InGameGold(target, 25);
    }
    f.h.step(59);  // a second of rising
    const float W = float(eng::Screen::width), H = float(eng::Screen::height);
    int checked = 0;
    for (auto& slot : ui->goldArray) {
        eng::Object* l = slot.get();
        if (!l) continue;
        eng::Rect r = l->get<eng::RectTransform>()->screenRect();
        EXPECT_GE(r.x, -0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.x + r.w, W + 0.5f);
        EXPECT_LE(r.y + r.h, H + 0.5f);
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

TEST(RunHud, ABossArrivalAndTheHerosDeathShakeOnlyTheDrawnView) {
    StageFixture f;
    f.h.step();
    auto* cam = eng::Camera::main();
    auto* hero = f.h.world.findObject("Player");
    ASSERT_TRUE(cam && hero);
    EXPECT_FALSE(cam->shaking());
    ASSERT_TRUE(callBoss(f));
    f.h.step();
    EXPECT_TRUE(cam->shaking());
    float most = 0;
    int frames = 0;
    eng::Vec2 heroAt = hero->transform.position();
    while (cam->shaking() && frames < 60) {
        most = std::max(most, cam->drawOffset().length());
        EXPECT_EQ(cam->transform().position(), (eng::Vec2{}));
        f.h.step();
        ++frames;
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 0.1f + 1e-5f);
    EXPECT_LE(frames, 18);  // 0.3 s
    EXPECT_EQ(hero->transform.position(), heroAt);  // the hero stands still; the shake moved nothing
    f.db->PlayerDeath = true;
    f.h.step(2);
    EXPECT_TRUE(cam->shaking());
}
