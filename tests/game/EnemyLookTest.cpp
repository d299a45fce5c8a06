// How the enemies and bosses look in a run: bodies that stand out from the
// floor, bosses that differ from each other and from the ordinary kinds,
// the pose each routine parameter selects with its warning, the heavy boss's
// lunge, the hit flash and the pooled death bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "StageFixture.h"
#include "game/skills/ItemEffects.h"
#include "game/stage/HitFeedback.h"
#include "scenes/Artwork.h"

using talvo::EnemyCtrl;
using talvo::testing::StageFixture;

namespace {

const char* const kOrdinary[] = {"Minion", "Morvik", "Skarn", "Daltor", "Vespar", "Branok", "Quorin"};
const char* const kBosses[] = {"BossMinion", "BossMorvik", "BossSkarn",       "BossBranok", "BossVespar",
                               "BossDaltor", "BossQuorin", "BossDaltorElite", "BossTalvo"};

// Relative luminance and contrast ratio as the accessibility guidelines
// define them.
double luminance(eng::Color c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(eng::Color a, eng::Color b) {
    double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

eng::SpriteRenderer* rendererAt(eng::Object& root, const char* path) {
    eng::Object* o = root.child(path);
    return o ? o->get<eng::SpriteRenderer>() : nullptr;
}
eng::Color bodyColour(eng::Object& t) {
    auto* r = rendererAt(t, "Sprite");
    return r ? r->sprite.color * r->color : eng::Color();
}
uint32_t rgb(eng::Color c) { return c.rgba8() >> 8; }

// A template's copy standing still with its own routine off, so a test
// sets the animator's parameters itself.
struct Posed {
    eng::Object* root = nullptr;
    eng::Animator* anim = nullptr;
    // A part of the figure, or a warning on the root.
    float alphaOf(const char* part) {
        auto* r = rendererAt(*root, (std::string("Sprite/") + part).c_str());
        if (!r) r = rendererAt(*root, part);
        return r ? r->color.a : -1;
    }
};
Posed posed(StageFixture& f, const char* name) {
    Posed p;
    p.root = f.h.world.instantiate(name);
    if (!p.root) return p;
    p.root->transform.setPosition({0, 0});
    p.root->get<EnemyCtrl>()->setEnabled(false);
    p.anim = p.root->child("Sprite")->get<eng::Animator>();
    return p;
}

}  // namespace

TEST(EnemyLook, EveryBodyStandsOutFromTheFloorAndEveryBossIsItsOwn) {
    StageFixture f;
    std::set<std::tuple<int, uint32_t>> ordinary;
    for (const char* n : kOrdinary) {
        eng::Object* t = f.h.world.templateObject(n);
        ASSERT_TRUE(t) << n;
        EXPECT_GE(contrast(bodyColour(*t), talvo::art::kFloor), 3.0) << n;
        ordinary.insert({int(rendererAt(*t, "Sprite")->sprite.shape), rgb(bodyColour(*t))});
    }
    std::set<std::tuple<int, uint32_t, uint32_t, int>> bosses;
    for (const char* n : kBosses) {
        eng::Object* t = f.h.world.templateObject(n);
        ASSERT_TRUE(t) << n;
        EXPECT_GE(contrast(bodyColour(*t), talvo::art::kFloor), 3.0) << n;
        int shape = int(rendererAt(*t, "Sprite")->sprite.shape);
        EXPECT_EQ(ordinary.count({shape, rgb(bodyColour(*t))}), 0u) << n << " looks like an ordinary kind";
        // The ring and crown in the boss's own colour.
        auto* rim = rendererAt(*t, "Sprite/Rim");
        auto* crown = rendererAt(*t, "Sprite/Crown");
        ASSERT_TRUE(rim && crown) << n;
        EXPECT_GE(contrast(crown->sprite.color, talvo::art::kFloor), 3.0) << n;
        bosses.insert({shape, rgb(bodyColour(*t)), rgb(crown->sprite.color), int(crown->sprite.shape)});
    }
    EXPECT_EQ(bosses.size(), std::size(kBosses)) << "two bosses look alike";
    std::set<uint32_t> crowns;
    for (auto& b : bosses) crowns.insert(std::get<2>(b));
    EXPECT_EQ(crowns.size(), std::size(kBosses)) << "each boss's crown has a colour of its own";
}

namespace {

// Hue in degrees and saturation of a colour (HSV).
std::pair<double, double> hueSat(eng::Color c) {
    double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b}), d = hi - lo;
    if (d <= 0) return {0, 0};
    double h = hi == c.r ? std::fmod((c.g - c.b) / d + 6, 6) : hi == c.g ? (c.b - c.r) / d + 2 : (c.r - c.g) / d + 4;
    return {h * 60, d / hi};
}
double hueGap(double a, double b) {
    double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}
void eachRenderer(eng::Object& o, const std::function<void(eng::Object&, eng::SpriteRenderer&)>& f) {
    if (auto* r = o.get<eng::SpriteRenderer>()) f(o, *r);
    for (eng::Transform* t : o.transform.children()) eachRenderer(t->object(), f);
}
// What the renderer makes of a colour drawn over `under`: glowing shapes
// add, the rest blend.
eng::Color over(eng::Color under, eng::Color c, bool glow) {
    auto mix = [&](float d, float s) { return glow ? std::min(1.f, d + s * c.a) : d * (1 - c.a) + s * c.a; };
    return {mix(under.r, c.r), mix(under.g, c.g), mix(under.b, c.b), 1};
}
// A ring this thin is an outline: it cannot hide what stands on it.
bool fills(const eng::SpriteRenderer& r) { return !(r.sprite.shape == eng::Shape::Ring && r.sprite.thickness <= 0.2f); }

const char* const kAttacks[] = {"PimLaser",          "QuorinAttack",     "BossQuorinAttack",
                                "BrannokShadow",     "BossBrannokShadow", "BossBrannokBall",
                                "BossVesparAttack",  "BossTalvoQ",        "BossTalvoR"};

}  // namespace

// The hero is the light cyan figure: no enemy, boss or enemy attack wears a
// saturated colour of his body's hues, so he is never lost in a crowd.
TEST(EnemyLook, NoEnemyWearsTheHeroesColours) {
    StageFixture f;
    std::vector<double> hero;
    for (const char* part : {"Body", "HandL", "HandR"}) {
        auto* r = rendererAt(*f.h.world.findObject("Player"), (std::string("PlayerObject/") + part).c_str());
        ASSERT_TRUE(r) << part;
        hero.push_back(hueSat(r->sprite.color * r->color).first);
    }
    std::vector<const char*> names(std::begin(kOrdinary), std::end(kOrdinary));
    names.insert(names.end(), std::begin(kBosses), std::end(kBosses));
    names.insert(names.end(), std::begin(kAttacks), std::end(kAttacks));
    for (const char* n : names) {
        eng::Object* t = f.h.world.templateObject(n);
        ASSERT_TRUE(t) << n;
        eachRenderer(*t, [&](eng::Object& o, eng::SpriteRenderer& r) {
            auto [h, sat] = hueSat(r.sprite.color * r.color);
            if (sat < 0.3) return;  // greys and whites are nobody's
            for (double mine : hero) EXPECT_GE(hueGap(h, mine), 30) << n << "/" << o.name << " is the hero's colour";
        });
    }
}

// The hero's cast flash and the frost field lie under every enemy body and
// warning, and where they fill an area an enemy over them still stands out
// (3 : 1, as over the bare floor) and the HUD's texts over them still read.
TEST(EnemyLook, TheCastFlashAndTheFrostFieldHideNoBodyAndNoText) {
    StageFixture f;
    f.h.step(2);
    struct Effect {
        std::string name;
        eng::SpriteRenderer* r;
        eng::Color peak;
    };
    std::vector<Effect> effects;
    // The flash at its brightest in each of the hero's flash poses.
    eng::Object* hero = f.h.world.findObject("Player");
    auto* anim = hero->child("PlayerObject")->get<eng::Animator>();
    auto* flash = rendererAt(*hero, "PlayerObject/Flash");
    ASSERT_TRUE(anim && flash);
    for (const char* pose : {"q", "e", "r", "rebirth"}) {
        anim->setBool(pose, true);
        eng::Color peak{0, 0, 0, 0};
        for (int i = 0; i < 40; ++i) {
            f.h.step();
            eng::Color c = flash->drawnColor();
            if (c.a > peak.a) peak = c;
        }
        anim->setBool(pose, false);
        f.h.step(40);
        ASSERT_GT(peak.a, 0.05f) << pose << " shows a flash";
        effects.push_back({std::string("flash ") + pose, flash, peak});
    }
    // The frost field at its full alpha, area and rim.
    eng::Object* frost = f.h.world.templateObject("Frozen");
    ASSERT_TRUE(frost);
    const float full = frost->get<talvo::FrozenCtrl>()->FrozenfadeValue;
    eachRenderer(*frost, [&](eng::Object& o, eng::SpriteRenderer& r) {
        eng::Color c = r.sprite.color * r.color;
        effects.push_back({"frost " + o.name, &r, &o == frost ? c.withAlpha(full) : c});
    });

    int lowest = 1 << 30;
    std::vector<eng::Color> bodies;
    std::vector<const char*> names(std::begin(kOrdinary), std::end(kOrdinary));
    names.insert(names.end(), std::begin(kBosses), std::end(kBosses));
    for (const char* n : names) {
        eng::Object* t = f.h.world.templateObject(n);
        eachRenderer(*t, [&](eng::Object&, eng::SpriteRenderer& r) { lowest = std::min(lowest, r.sortingOrder); });
        bodies.push_back(bodyColour(*t));
    }
    std::vector<std::pair<std::string, eng::Color>> texts;
    for (auto& up : f.h.world.objects()) {
        eng::Object& o = *up;
        auto* t = o.get<eng::Text>();
        if (!t || !o.getInParents<eng::Canvas>()) continue;
        bool onPanel = false;  // the panels bring their own dim backdrop
        for (eng::Object* a = &o; a; a = a->parent()) onPanel = onPanel || a->name.find("Panel") != std::string::npos;
        if (!onPanel) texts.push_back({o.name, t->color});
    }
    if (auto* label = f.h.world.templateObject("GoldLabel")) texts.push_back({"GoldLabel", label->get<eng::Text>()->color});
    ASSERT_GT(texts.size(), 8u);

    for (const Effect& e : effects) {
        SCOPED_TRACE(e.name);
        EXPECT_LT(e.r->sortingOrder, lowest) << "drawn under the enemies";
        if (!fills(*e.r)) continue;
        eng::Color ground = over(talvo::art::kFloor, e.peak, e.r->sprite.glow);
        for (size_t i = 0; i < bodies.size(); ++i) EXPECT_GE(contrast(bodies[i], ground), 3.0) << names[i];
        for (auto& [name, colour] : texts) EXPECT_GE(contrast(colour, ground), 3.0) << "text " << name;
    }
}

// Each parameter a routine sets picks its pose, and the pose shows the
// attack's warning.
TEST(EnemyLook, TheAnimatorPlaysThePoseItsParametersName) {
    struct Case {
        const char* enemy;
        const char* param;  // bool set true, or "attackKind=N"
        const char* clip;
        const char* warning;  // a part hidden at rest that the pose shows, or ""
    };
    const Case cases[] = {
        {"Minion", "", "walk", ""},
        {"Skarn", "", "walk", ""},
        {"Branok", "attack", "blink", "Landing"},
        {"Quorin", "attack", "cast", ""},
        {"BossMinion", "", "walk", ""},
        {"BossMorvik", "Specific", "lunge", ""},
        {"BossSkarn", "attack", "crouch", "Aim"},
        {"BossSkarn", "Specific", "pounce", ""},
        {"BossBranok", "attack", "blink", "Landing"},
        {"BossBranok", "Specific", "fan", "Tick2"},
        {"BossVespar", "attack", "swell", ""},
        {"BossVespar", "Specific", "ring", ""},
        {"BossDaltor", "attack", "aim", "Aim"},
        {"BossDaltorElite", "attack", "aim", "Aim"},
        {"BossQuorin", "Specific", "channel", ""},
        {"BossTalvo", "", "stand", ""},
        {"BossTalvo", "run", "run", ""},
        {"BossTalvo", "vision", "blink", ""},
        {"BossTalvo", "attackKind=1", "castQ", "Charge"},
        {"BossTalvo", "attackKind=2", "castR", "Charge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enemy) + " " + c.param);
        StageFixture f;
        Posed p = posed(f, c.enemy);
        ASSERT_TRUE(p.anim);
        f.h.step(3);
        if (*c.warning) {
            EXPECT_EQ(p.alphaOf(c.warning), 0) << "a warning is hidden at rest";
        }
        std::string param = c.param;
        if (param.rfind("attackKind=", 0) == 0)
            p.anim->setInt("attackKind", std::stoi(param.substr(11)));
        else if (!param.empty())
            p.anim->setBool(param, true);
        // A warning shows even while the figure is faded out.
        rendererAt(*p.root, "Sprite")->setAlpha(0.1f);
        f.h.step(60);
        EXPECT_EQ(p.anim->clipName(), c.clip);
        if (*c.warning) {
            EXPECT_GT(p.alphaOf(c.warning), 0.3f);
        }
        EXPECT_NEAR(p.alphaOf("Core"), 0.1f * rendererAt(*f.h.world.templateObject(c.enemy), "Sprite/Core")->color.a,
                    1e-3)
            << "the figure's parts fade with it";
    }
}

TEST(EnemyLook, TheBlinkMarkSitsWhereTheJumpLands) {
    for (auto [name, reach] : {std::pair{"Branok", 2.8f}, std::pair{"BossBranok", 4.f}}) {
        SCOPED_TRACE(name);
        StageFixture f;
        Posed p = posed(f, name);
        p.root->transform.setRotation(30);
        f.h.step();
        eng::Vec2 mark = p.root->child("Landing")->transform.position();
        eng::Vec2 expect = eng::rotate({reach, 0}, 30);
        EXPECT_NEAR(mark.x, expect.x, 1e-3);
        EXPECT_NEAR(mark.y, expect.y, 1e-3);
    }
}

// The stage-1 boss in the real scene: its special move is a lunge driven by
// root motion, measurably faster than its walk, and over once it ends.
TEST(EnemyLook, TheHeavyBossLungesFasterThanItWalks) {
    StageFixture f([](talvo::PlayerDatabase& db) { db.EditMode = true; });
    f.h.step();
    auto* hero = f.h.world.findObject("Player");
    hero->transform.setPosition({8, 4});
    eng::Object* boss = f.h.world.instantiate("BossMorvik");
    boss->transform.setPosition({-8, -4});
    auto* ec = boss->get<EnemyCtrl>();
    auto* anim = boss->child("Sprite")->get<eng::Animator>();
    double walk = 0, lunge = 0, peak = 0;
    int walkFrames = 0, lungeFrames = 0;
    eng::Vec2 last = boss->transform.position();
    f.h.step();
    last = boss->transform.position();
    for (int i = 0; i < 60 * 6; ++i) {
        hero->transform.setPosition({8, 4});  // held out of reach
        f.h.step();
        eng::Vec2 now = boss->transform.position();
        double speed = eng::distance(now, last) * 60;
        last = now;
        if (anim->getBool("Specific")) {
            EXPECT_TRUE(anim->applyRootMotion);
            lunge += speed;
            ++lungeFrames;
            peak = std::max(peak, speed);
        } else {
            walk += speed;
            ++walkFrames;
        }
    }
    ASSERT_GT(walkFrames, 100);
    ASSERT_GT(lungeFrames, 100);
    walk /= walkFrames;
    lunge /= lungeFrames;
    EXPECT_NEAR(walk, ec->orSpeed, 0.02) << "the walk is the chase alone";
    EXPECT_GT(lunge, walk * 1.5);
    EXPECT_GT(peak, 3.0) << "faster than the hero at the lunge's peak";
    EXPECT_LT(lunge, 2.6) << "on average it stays near the hero's own speed";
}

TEST(EnemyLook, AHitFlashesTheSpriteWhiteAndADeathBurstsFromThePool) {
    StageFixture f;
    f.h.step();
    auto* bursts = f.h.world.find<talvo::BurstManager>();
    ASSERT_TRUE(bursts);
    ASSERT_TRUE(f.stepWhile([&] { return !f.ordinary().empty(); }, 12));
    f.h.step(10);
    EnemyCtrl* e = f.ordinary()[0];
    auto* sprite = rendererAt(e->object(), "Sprite");
    EXPECT_EQ(sprite->flash, 0);
    e->Ahit(false, 1);
    f.h.step();
    EXPECT_GT(sprite->flash, 0.5f);
    eng::Color c = sprite->drawnColor();
    EXPECT_GT(c.r + c.g + c.b, (sprite->sprite.color * sprite->color).r * 3);  // whiter than the body
    f.h.step(10);  // 0.17 s
    EXPECT_EQ(sprite->flash, 0) << "the flash is short";

    const size_t objects = f.h.world.objects().size();
    eng::Vec2 at = e->object().transform.position();
    e->Ahit(false, 1000000);
    f.h.step(2);
    auto out = bursts->burstPool.activeItems();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(eng::distance(out[0]->transform.position(), at), 0, 0.05);
    // More deaths than the pool holds: the extra ones show nothing, and no
    // object is made.
    for (int wave = 0; wave < 6; ++wave) {
        f.h.step(120);
        f.killAll();
    }
    f.h.step(60);
    EXPECT_LE(bursts->burstPool.activeItems().size(), size_t(bursts->burstMaxPool));
    EXPECT_EQ(f.h.world.objects().size(), objects);

    // A boss is gone in the frame it dies; its burst still shows.
    f.db->EnemyDeathCount = f.db->WantEnemyCount[0];
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
    f.h.step(60);  // the earlier bursts are over
    EnemyCtrl* boss = f.bosses()[0];
    at = boss->object().transform.position();
    boss->Ahit(false, 1000000);
    f.h.step(2);
    EXPECT_TRUE(f.bosses().empty());
    bool near = false;
    for (auto* b : bursts->burstPool.activeItems()) near = near || eng::distance(b->transform.position(), at) < 0.1f;
    EXPECT_TRUE(near);
}
