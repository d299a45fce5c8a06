#pragma once
// A small "Stage" for the skill tests: the shared record, the sound manager,
// a hero with his animator and fire point, a left-hand skill-button set on
// the canvas, the pack for pooled copies and the skill manager with the
// real templates. Enemies are added by the tests where they need them.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/player/SkillButtonCtrl.h"
#include "game/skills/SkillManager.h"
#include "game/sound/SoundManager.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"
#include "scenes/Parts.h"

namespace skilltest {

inline void buildFixture(eng::World& w) {
    auto& dbo = w.create("PlayerDatabase");
    auto& db = dbo.add<talvo::PlayerDatabase>();
    db.CoolTime = {5, 7, 6, 18, 0.7f};
    db.SkillFiring = std::vector<bool>(5, false);
    db.QskillAbil = 1;
    db.QskillAbility = {1, 1.2f, 1.6f, 1.8f, 2};
    db.WskillCoolTime = {0, 1, 1.5f, 2, 2.5f};
    db.EskillDistance = {1, 1.2f, 1.4f, 1.6f, 1.8f};
    db.RskillDamage = {500, 600, 700, 800, 900};
    db.SkillLv = {0, 0, 0, 0};
    db.ItemBuy = std::vector<bool>(8, false);
    db.StaticStack = 0;
    db.FrozenStack = true;
    talvo::scenes::addSoundManager(w);

    auto& player = w.create("Player");
    player.tag = "PLAYER";
    auto& po = w.create("PlayerObject", &player);
    auto& ani = po.add<eng::Animator>();
    for (const char* b : {"q", "e", "r", "run"}) ani.declare(b, false);
    auto& fire = w.create("FirePos", &player);
    fire.transform.localPosition = {0, 0.5f};

    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();
    auto& set = w.create("SkillButtonComL(Clone)", &canvas);
    auto& setRt = set.add<eng::RectTransform>();
    setRt.anchor = {1, 0};
    setRt.size = {600, 400};
    setRt.anchoredPosition = {-300, 200};
    for (int i = 0; i < 5; ++i) {
        auto& b = w.create("Button" + std::to_string(i), &set);
        auto& rt = b.add<eng::RectTransform>();
        rt.size = {100, 100};
        rt.anchoredPosition = {-240.f + 120.f * float(i), 0};
        b.add<eng::Image>();
        b.add<eng::PointerEvents>();
        auto& blue = w.create("Blue", &b);
        blue.add<eng::RectTransform>().size = {100, 100};
        auto& img = blue.add<eng::Image>();
        img.radialFill = true;
        img.raycastTarget = false;
        auto& grey = w.create("Grey", &b);
        grey.add<eng::RectTransform>().size = {100, 100};
        grey.add<eng::Image>().raycastTarget = false;
        auto& hitq = w.create("HitQ", &b);
        hitq.add<eng::RectTransform>().size = {100, 100};
        hitq.add<eng::Image>().raycastTarget = false;
        auto& text = w.create("Text", &b);
        text.add<eng::RectTransform>().size = {100, 100};
        text.add<eng::Text>();
    }
    set.add<talvo::SkillButtonCtrl>();

    auto& pack = w.create("Pack");
    w.create("SkillPack", &pack);
    w.create("EnemyPack", &pack);
    talvo::scenes::addSkillManager(w);
}

// The fixture loaded into a fresh harness; not started yet (the first
// step runs the start steps and fills the pools).
struct SkillWorld {
    eng::Harness h;
    talvo::PlayerDatabase* db = nullptr;
    talvo::SkillManager* sm = nullptr;
    talvo::SoundManager* sound = nullptr;
    eng::Object* player = nullptr;

    SkillWorld() {
        talvo::registerGame();
        eng::World::registerScene("SkillFixture", buildFixture);
        h.load("SkillFixture");
        db = h.world.find<talvo::PlayerDatabase>();
        sm = h.world.find<talvo::SkillManager>();
        sound = h.world.find<talvo::SoundManager>();
        player = h.world.findObject("Player");
    }

    // Number of effect plays of one sound file.
    int plays(const std::string& file) const {
        int n = 0;
        for (auto& c : const_cast<eng::Harness&>(h).audio().calls)
            if (c.op == "poolPlay" && c.name == "sounds/" + file) ++n;
        return n;
    }
    // The copies of a pool that are out, in table order.
    static std::vector<eng::Object*> out(const talvo::MemoryPool& pool) { return pool.activeItems(); }

    // An enemy body that stands still: its controller is switched off so
    // that only its hit operations and fields are in play.
    talvo::EnemyCtrl& enemy(eng::Vec2 at, int hp = 100000, float radius = 0.4f) {
        auto& o = h.world.create("Enemy");
        o.tag = "ENEMY";
        o.transform.localPosition = at;
        o.add<eng::CircleCollider>().radius = radius;
        auto& hitW = h.world.create("HitW", &o);
        hitW.setActive(false);
        auto& ec = o.add<talvo::EnemyCtrl>();
        ec.setEnabled(false);
        ec.hp = hp;
        ec.orHp = hp;
        ec.HitW = &hitW;
        return ec;
    }
    eng::Object& wall(eng::Vec2 at, eng::Vec2 size) {
        auto& o = h.world.create("Wall");
        o.tag = "WALL";
        o.transform.localPosition = at;
        auto& c = o.add<eng::BoxCollider>();
        c.size = size;
        c.isTrigger = false;
        return o;
    }
};

}  // namespace skilltest
