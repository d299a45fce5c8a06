#include "engine/Engine.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Balance.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addPlayerDatabase(eng::World& w) {
    auto& o = w.create("PlayerDatabase");
    auto& db = o.add<PlayerDatabase>();
    applyBalance(db);
}

// The save manager lands with the state issue.
void addSaveManager(eng::World&) {}

}  // namespace talvo::scenes
