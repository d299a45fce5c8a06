/*
 * Creates the player record and the save manager on objects of their own, passing the record
 * through applyBalance as soon as it exists.
 */
#include "engine/Engine.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveManager.h"
#include "scenes/Balance.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addPlayerDatabase(eng::World& w) {
    auto& o = w.create("PlayerDatabase");
    auto& db = o.add<PlayerDatabase>();
    applyBalance(db);
}

void addSaveManager(eng::World& w) {
    auto& o = w.create("SaveManager");
    o.add<SaveManager>();
}

}  // namespace talvo::scenes
