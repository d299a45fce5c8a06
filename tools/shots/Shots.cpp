// Pictures of the game for the README: one per stage, each with that
// stage's boss caught in its attack pose and showing its warning, among the
// stage's ordinary enemies. The real "Stage" scene runs on the headless
// harness with the bot playing, the hero unhittable and the enemies kept
// alive; the stage's quota
// is filled after a few waves so the boss comes, and the frame is drawn by
// the window backend's renderer.
//
//   talvo_shots OUTDIR [WIDTH HEIGHT]   writes OUTDIR/stage-1.png .. stage-9.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlRender.h"
#include "game/bot/Bot.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvo_shots OUTDIR [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = argc > 3 ? std::atoi(argv[2]) : 1280, height = argc > 3 ? std::atoi(argv[3]) : 720;
    int failed = 0;
    for (int s = 0; s < 9; ++s) {
        std::string path = std::string(argv[1]) + "/stage-" + std::to_string(s + 1) + ".png";
        bool ok = shoot(s, path, width, height);
        std::printf("%s %s\n", ok ? "wrote" : "failed", path.c_str());
        failed += ok ? 0 : 1;
    }
    return failed ? 1 : 0;
}
