// Pictures of the game for the README: one per stage, each with that
// stage's boss caught in its attack pose and showing its warning, among the
// stage's ordinary enemies. The real "Stage" scene runs on the headless
// harness with the bot playing, the hero unhittable and the enemies kept
// alive; the stage's quota
// is filled after a few waves so the boss comes, and the frame is drawn by
// the window backend's renderer.
//
//   talvo_shots OUTDIR [WIDTH HEIGHT]        writes OUTDIR/stage-1.png .. stage-9.png
//   talvo_shots OUTDIR WIDTH HEIGHT looks    the lobby's screens and the run's panels
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlRender.h"
#include "game/bot/Bot.h"
#include "game/hud/UIManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

using namespace talvo;

namespace {

struct Moment {
    const char* clip;  // the boss's clip to catch
    float at;          // seconds into it
};
// Stage 1 to 9.
const Moment kMoments[9] = {
    {"walk", 6.0f},   {"lunge", 0.5f}, {"crouch", 0.45f}, {"fan", 0.28f},  {"swell", 0.45f},
    {"aim", 0.4f},    {"channel", 2.3f}, {"aim", 0.4f},   {"castR", 1.1f},
};

EnemyCtrl* bossOf(eng::World& w) {
    for (auto* e : w.findAll<EnemyCtrl>())
        if (e->IamBoss && !e->object().destroyed()) return e;
    return nullptr;
}

bool shoot(int stage, const std::string& out, int width, int height) {
    eng::Harness h(1.0 / 60.0, uint64_t(40 + stage));
    registerGame();
    StageManager::FirstStage = stage;
    h.load("Stage");
    auto* db = h.world.find<PlayerDatabase>();
    eng::Object* hero = h.world.findObject("Player");
    Bot bot;
    // The bot plays, but nothing dies: the picture should hold every kind
    // the stage has sent so far (hits still flash).
    auto frame = [&] {
        if (auto* hit = hero ? hero->get<eng::CircleCollider>() : nullptr) hit->setEnabled(false);
        for (auto* e : h.world.findAll<EnemyCtrl>()) {
            if (e->orHp <= 0) continue;
            if (!e->IamBoss) e->hp = std::max(e->hp, 1000000);
            else if (e->hp < e->orHp / 2) e->hp = e->orHp;
        }
        bot.beforeFrame(h.world);
        h.step();
    };
    // The first wave comes 10 s in (5 s on the first stage); the later
    // stages' casters join from the seventh wave. Then the quota is met and
    // the boss comes.
    const float waves = stage < 4 ? 20.f : (stage < 6 ? 24.f : 31.f);
    for (int i = 0; i < int(60 * waves); ++i) frame();
    db->EnemyDeathCount = db->WantEnemyCount[size_t(stage)];
    const Moment& m = kMoments[stage];
    for (int i = 0; i < 60 * 60; ++i) {
        frame();
        EnemyCtrl* b = bossOf(h.world);
        eng::Animator* a = b ? b->animator.get() : nullptr;
        if (a && a->clipName() == m.clip && a->clipTime >= m.at) {
            auto rgba = eng::sdl::renderToRgba(h.world, width, height);
            return !rgba.empty() && eng::sdl::writePng(out, width, height, rgba.data());
        }
    }
    std::fprintf(stderr, "stage %d: the boss never played \"%s\"\n", stage + 1, m.clip);
    return false;
}

// The screens a look change shows: the lobby's screens and pop-ups with a
// returning player's save, and the run's HUD, pause, game-over and won
// panels (items bought, so their buttons show).
bool looks(const std::string& dir, int width, int height) {
    eng::Harness h(1.0 / 60.0, 7);
    registerGame();
    h.load("Shop");
    auto* db = h.world.find<PlayerDatabase>();
    db->FirstPlayer = false;
    db->Gold = 1500;
    db->SkillLv = {4, 1, 0, 0};
    db->SkillSelect = 0;
    db->ItemBuy = {true, false, false, false, true, false, true, false};
    db->ItemSelect = 1;
    db->EmblemLv = 3;
    db->BestScore = 1200;
    h.load("Shop");
    h.step(2);
    bool ok = true;
    auto snap = [&](const char* name) {
        h.step(2);
        auto rgba = eng::sdl::renderToRgba(h.world, width, height);
        std::string path = dir + "/" + name + ".png";
        bool wrote = !rgba.empty() && eng::sdl::writePng(path, width, height, rgba.data());
        std::printf("%s %s\n", wrote ? "wrote" : "failed", path.c_str());
        ok = ok && wrote;
    };
    auto tap = [&](const std::string& path) {
        eng::Object* o = h.world.findObject("Canvas")->child(path);
        if (!o) std::fprintf(stderr, "no widget %s\n", path.c_str());
        h.tap(eng::Harness::centerOf(o));
    };
    snap("lobby-items");
    tap("Tabs/SkillTab");
    snap("lobby-skill-top");
    tap("SkillPanel/SkillGrid/1");
    snap("lobby-skill-short");
    tap("Tabs/EmblemTab");
    snap("lobby-emblem");
    tap("UpPanel/HelpButton");
    snap("lobby-help-tiers");
    tap("HelpPanel/Help/ButtonCom/1");
    snap("lobby-help-hero");
    tap("HelpPanel/Help/CloseButton");
    tap("UpPanel/SetupButton");
    snap("lobby-setup");
    tap("SetupPanel/Setup/CloseButton");
    tap("UpPanel/ADButton");
    snap("lobby-ads");
    tap("ADpanel/adPanel/CloseButton");
    h.world.findObject("Canvas")->child("ExitPanel")->setActive(true);
    snap("lobby-exit");

    StageManager::FirstStage = 2;
    h.load("Stage");
    Bot bot;
    for (int i = 0; i < 60 * 22; ++i) {
        bot.beforeFrame(h.world);
        h.step();
    }
    snap("run");
    // A new tier's emblem at its full alpha, as the stage manager shows it.
    if (eng::Object* e = h.world.findObject("Canvas")->child("NowStage/Stage3")) {
        e->setActive(true);
        e->get<eng::Image>()->color.a = 1;
        snap("run-emblem");
        e->setActive(false);
    }
    h.world.find<UIManager>()->Pause();
    snap("run-pause");
    // Over and won, each in a run of its own (the angel would revive him).
    for (bool won : {false, true}) {
        db->ItemBuy[7] = false;
        h.load("Stage");
        h.step(90);
        auto* hero = h.world.find<PlayerCtrl>();
        hero->ClearBool = won;
        hero->GameOver();
        h.stepSeconds(6);
        snap(won ? "run-won" : "run-over");
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvo_shots OUTDIR [WIDTH HEIGHT [looks]]\n");
        return 2;
    }
    int width = argc > 3 ? std::atoi(argv[2]) : 1280, height = argc > 3 ? std::atoi(argv[3]) : 720;
    if (argc > 4 && std::string(argv[4]) == "looks") return looks(argv[1], width, height) ? 0 : 1;
    int failed = 0;
    for (int s = 0; s < 9; ++s) {
        std::string path = std::string(argv[1]) + "/stage-" + std::to_string(s + 1) + ".png";
        bool ok = shoot(s, path, width, height);
        std::printf("%s %s\n", ok ? "wrote" : "failed", path.c_str());
        failed += ok ? 0 : 1;
    }
    return failed ? 1 : 0;
}
