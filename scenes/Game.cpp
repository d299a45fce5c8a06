#include "scenes/Game.h"

#include "engine/Engine.h"
#include "engine/platform/AppOptions.h"
#include "scenes/Parts.h"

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
        scenes::buildStage(w);
    });
}

void configureApp(eng::AppOptions&) {}

}  // namespace talvo
