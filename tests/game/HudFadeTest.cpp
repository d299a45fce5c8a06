// The HUD keeps the play readable: a piece over the hero or an enemy fades
// and comes back once clear (without blinking), a faded button still takes
// taps, and a kill's gold label stays under the top band of the HUD.
#include <gtest/gtest.h>

#include <algorithm>

#include "HeroFixture.h"
#include "StageFixture.h"
#include "game/hud/HudFade.h"
#include "game/hud/RunHud.h"
#include "game/hud/UIManager.h"
#include "game/skills/SkillManager.h"

using talvo::HudFade;
using talvo::RunHud;
using talvo::testing::StageFixture;

namespace {

float alphaOf(const eng::Ref<eng::Text>& t) { return t.get() ? t->color.a : -1; }

eng::Vec2 centre(const eng::Object& o) {
    eng::Rect r = o.get<eng::RectTransform>()->screenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Puts a body at the world point drawn at that screen point.
void placeUnder(eng::Object& body, eng::Vec2 screen) {
    body.transform.localPosition = eng::Camera::main()->screenToWorld(screen);
}

}  // namespace

TEST(HudFade, TopTextFadesWhileTheHeroStandsUnderItAndComesBackSteadily) {
    StageFixture f([](talvo::PlayerDatabase& db) { db.EditMode = true; });
    f.h.step();
    auto* hud = f.h.world.find<RunHud>();
    auto* fade = f.h.world.find<HudFade>();
    eng::Object* hero = f.h.world.findObject("Player");
    ASSERT_TRUE(hud && fade && hero);
    EXPECT_FLOAT_EQ(alphaOf(hud->StageText), 1);

    // The tester's way there: Up held for three seconds.
    f.h.key(eng::Key::Up);
    f.h.step(180);
    f.h.input().keyUp(eng::Key::Up);
    f.h.step();
    EXPECT_GT(hero->transform.position().y, 3.5f) << "at the top wall";
    EXPECT_LT(alphaOf(hud->StageText), 0.45f) << "the title over the hero";

    // Under the score's number: that number fades too.
    placeUnder(*hero, centre(hud->ScoreText->object()));
    f.h.step(12);
    EXPECT_LT(alphaOf(hud->ScoreText), 0.45f);

    // Away from the top: still faded a few frames on (no blink), then full.
    hero->transform.localPosition = {0, -2};
    f.h.step(3);
    EXPECT_LT(alphaOf(hud->ScoreText), 0.45f);
    f.h.step(60);
    EXPECT_FLOAT_EQ(alphaOf(hud->StageText), 1);
    EXPECT_FLOAT_EQ(alphaOf(hud->ScoreText), 1);
    EXPECT_FLOAT_EQ(fade->factorOf(hud->GoldText->object()), 1);
}

TEST(HudFade, AnEnemyUnderASkillButtonFadesThatButtonWhichStillTakesTaps) {
    for (bool symmetry : {false, true}) {
        SCOPED_TRACE(symmetry);
        herotest::StageRun run([&](talvo::PlayerDatabase& db) { db.Symmetry = symmetry; });
        run.h.step();
        auto* fade = run.h.world.find<HudFade>();
        eng::Object* set = run.canvas()->child(symmetry ? "SkillButtonComR(Clone)" : "SkillButtonComL(Clone)");
        ASSERT_TRUE(fade && set);
        eng::Object* r = set->child("Button3");
        eng::Object* q = set->child("Button0");
        auto* face = r->get<eng::Image>();
        const float own = face->color.a;

        // The first enemy in, held still under the R button.
        talvo::EnemyCtrl* enemy = nullptr;
        for (int i = 0; i < 60 * 12 && !enemy; ++i) {
            run.h.step();
            for (auto* e : run.h.world.findAll<talvo::EnemyCtrl>())
                if (!e->IamBoss && e->started()) enemy = e;
        }
        ASSERT_TRUE(enemy);
        enemy->MovingBool = true;
        placeUnder(enemy->object(), centre(*r));
        run.h.step(12);
        EXPECT_LT(fade->factorOf(*r), 0.45f);
        EXPECT_NEAR(face->color.a, own * fade->factorOf(*r), 1e-5f);
        EXPECT_FLOAT_EQ(fade->factorOf(*q), 1) << "only the button over the enemy";

        // Faded, it still casts on a touch.
        auto* sm = run.skills();
        ASSERT_LE(sm->ViewTime[3], 0);
        run.h.tap(centre(*r));
        EXPECT_GT(sm->ViewTime[3], 0) << "the R skill was cast";

        // Killed, the enemy is gone from sight (its object waits a second
        // for its pool): the button comes back before that.
        enemy->Ahit(false, 1000000);
        run.h.step(45);
        ASSERT_TRUE(enemy->object().activeInScene());
        EXPECT_FLOAT_EQ(fade->factorOf(*r), 1);
    }
}

TEST(HudFade, GoldLabelsOfKillsAtTheTopEdgeStayUnderTheHudsTopBand) {
    StageFixture f;
    f.h.step();
    auto* ui = f.h.world.find<talvo::UIManager>();
    auto* hud = f.h.world.find<RunHud>();
    auto& target = f.h.world.create("Target");
    eng::Object* canvas = f.h.world.findObject("Canvas");
    // Under the item buttons, the title and score, the pause button.
    const eng::Vec2 spots[] = {{-8.5f, 5}, {-2, 5}, {0, 4.6f}, {2, 5}, {8.5f, 5}};
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        f.h.step(59);  // a second of rising
        float band = float(eng::Screen::height);
        for (const char* p : {"RunHud/Stage", "RunHud/Score", "RunHud/Gold", "RunHud/BossBar", "ItemButtonCom",
                              "PauseButton"})
            if (eng::Object* o = canvas->child(p); o && o->activeInScene())
                band = std::min(band, o->get<eng::RectTransform>()->screenRect().y);
        ASSERT_LT(band, float(eng::Screen::height) * 0.9f);
        int checked = 0;
        for (auto& slot : ui->goldArray) {
            eng::Object* l = slot.get();
            if (!l) continue;
            eng::Rect r = l->get<eng::RectTransform>()->screenRect();
            EXPECT_LE(r.y + r.h, band + 0.5f) << r.y;
            EXPECT_GE(r.y, -0.5f);
            ++checked;
        }
        EXPECT_EQ(checked, 5);
    };
    for (eng::Vec2 p : spots) {
        target.transform.localPosition = p;
        ui->InGameGold(target, 25);
    }
    check("no boss");
    f.h.step(30);  // the first labels are back in the pool
    // A boss's bar lowers the band.
    hud->BossBar->setActive(true);
    for (eng::Vec2 p : spots) {
        target.transform.localPosition = p;
        ui->InGameGold(target, 25);
    }
    check("boss bar");
}
