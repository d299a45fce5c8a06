#include "engine/Engine.h"
#include "game/stage/StageManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The stage manager with its enemy templates, and the boss that closes each
// stage: the plain chaser first, each later boss adding a pattern, the
// hero's double last.
void addStageManager(eng::World& w) {
    auto& o = w.create("StageManager");
    auto& sm = o.add<StageManager>();
    sm.Minion = w.templateObject("Minion");
    sm.Morvik = w.templateObject("Morvik");
    sm.Daltor = w.templateObject("Daltor");
    sm.Vespar = w.templateObject("Vespar");
    sm.Skarn = w.templateObject("Skarn");
    sm.Branok = w.templateObject("Branok");
    sm.Quorin = w.templateObject("Quorin");
    for (const char* boss : {"BossMinion", "BossMorvik", "BossSkarn", "BossBranok", "BossVespar", "BossDaltor",
                             "BossQuorin", "BossDaltorElite", "BossTalvo"})
        sm.BossObject.push_back(w.templateObject(boss));
}

}  // namespace talvo::scenes
