#pragma once
// The real "Stage" scene for the tests of the end of a run: a private data
// folder (the game over saves), the hero's run set up through the shared
// record, and contacts of a given tag put on the hero for one frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/AdsFixture.h"
#include "game/HeroFixture.h"
#include "game/hud/UIManager.h"
#include "game/player/PlayerCtrl.h"

namespace deathtest {

struct DeathRun {
    talvo::adstest::TempDataDir data{"death"};
    herotest::StageRun run;

    explicit DeathRun(const std::function<void(talvo::PlayerDatabase&)>& setup = {}) : run(setup) {}

    eng::Harness& h() { return run.h; }
    talvo::PlayerDatabase& db() { return *run.db; }
    talvo::PlayerCtrl& ctrl() { return *run.ctrl(); }
    double now() { return h().world.now(); }
    void stepTo(double t) {
        while (now() < t - 1e-9) h().step();
    }

    // One collider per tag, on the hero, for one frame; returns that
    // frame's time.
    double touchAll(const std::vector<std::string>& tags) {
        std::vector<eng::Object*> made;
        for (const auto& tag : tags) {
            auto& o = h().world.create("Touch" + tag);
            o.tag = tag;
            o.transform.localPosition = run.heroPos();
            o.add<eng::CircleCollider>().radius = 0.2f;
            made.push_back(&o);
        }
        h().step();
        double at = now();
        for (auto* o : made) eng::destroy(o);
        return at;
    }
    double touch(const std::string& tag) { return touchAll({tag}); }

    bool hittable() { return ctrl().co->enabled(); }
    bool shown(const char* path) {
        eng::Object* o = run.canvas()->child(path);
        return o && o->activeInScene();
    }
    bool heroShown(const char* child) { return run.player()->child(child)->activeInScene(); }
    bool stickLive() {
        eng::Object* s = run.canvas()->child("joyStickR(Clone)");
        return s && !s->destroyed() && s->activeInScene();
    }
    bool buttonsShown() { return shown("SkillButtonComL(Clone)"); }
    int deathCries() {
        int n = 0;
        for (auto& c : h().audio().calls)
            if (c.op == "poolPlay" && c.name.find("talvoDeath") != std::string::npos) ++n;
        return n;
    }
    std::string tierTitle() { return run.canvas()->child("GameOverPanel/EmblemTitle")->get<eng::Text>()->text; }
    // Indices of the tier images on show.
    std::vector<int> tiersShown() {
        std::vector<int> out;
        for (int i = 0; i < 10; ++i)
            if (ctrl().tier[size_t(i)]->activeInScene()) out.push_back(i);
        return out;
    }
};

}  // namespace deathtest
