#include "scenes/Game.h"

#include <cstdio>
#include <memory>

#include "engine/Engine.h"
#include "engine/platform/AppOptions.h"
#include "game/bot/Bot.h"
#include "game/bot/RunSession.h"
#include "game/stage/StageManager.h"
#include "scenes/Parts.h"
#include "scenes/ServicesParts.h"

namespace talvo {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    scenes::registerControlTemplates();
    scenes::registerSkillTemplates();
    scenes::registerEnemyTemplates();
    scenes::registerEnemyAttackTemplates();
    eng::World::registerScene("Shop", scenes::buildShop);
    eng::World::registerScene("Demo", scenes::buildDemo);
    eng::World::registerScene("Stage", [](eng::World& w) {
        // Long-lived systems first: everything after finds them by type.
        scenes::addPlayerDatabase(w);
        scenes::addSaveManager(w);
        scenes::addSoundManager(w);
        scenes::addGoogleAdmobManager(w);
        // A run begins: recorded, or set up as its recording says.
        w.create("RunStart").add<RunStart>();
        scenes::buildStage(w);
        scenes::addFps(w);
    });
}

int configureApp(eng::AppOptions& options) {
    if (options.startStage > 0) {
        if (options.startStage > StageManager::PlannedStages()) {
            std::fprintf(stderr, "talvo: --start-stage needs a stage from 1 to %d: %d\n", StageManager::PlannedStages(),
                         options.startStage);
            return 2;
        }
        StageManager::FirstStage = options.startStage - 1;
        // Starting at a stage means starting in a run.
        if (options.scene.empty()) options.scene = "Stage";
    }
    std::shared_ptr<Bot> bot;
    if (options.bot) {
        // A bot run plays the whole game unless told otherwise; it ends
        // early once the run is over (the hero died or the run was won).
        if (options.frames < 0 && options.seconds < 0) options.seconds = 3600;
        Bot::Profile profile;
        if (!Bot::profileNamed(options.botProfile, profile)) {
            std::fprintf(stderr, "talvo: --bot takes no name or \"novice\": %s\n", options.botProfile.c_str());
            return 2;
        }
        bot = std::make_shared<Bot>(profile);
        bot->print = true;
        options.beforeFrame = [bot](eng::World& w) { bot->beforeFrame(w); };
    }
    // One session per app run; it outlives the run's hooks.
    static std::unique_ptr<RunSession> session;
    session = std::make_unique<RunSession>();
    return session->configure(options, bot);
}

}  // namespace talvo
