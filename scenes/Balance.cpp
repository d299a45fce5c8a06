#include "scenes/Balance.h"

#include "game/state/PlayerDatabase.h"

namespace talvo::scenes {

// Placeholder values; the state issue sets and explains the real ones.
void applyBalance(PlayerDatabase& db) {
    if (!db.CoolTime.empty()) return;
    db.Default();
    db.EskillDistance = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f};
    db.BossGoldValue = {200, 250, 300, 350, 400, 450, 500, 550, 600};
    db.BossScoreValue = {100, 300, 600, 900, 1500, 1800, 2700, 3000, 3300};
    db.WantEnemyCount = {10, 12, 14, 16, 18, 20, 22, 24, 26};
    db.ReaspawnDelay = {3, 3, 3, 3, 3, 3, 3, 3, 3};
    db.ItemPrice = {1000, 1500, 2000, 2000, 2500, 3000, 3500, 5000};
    db.SkillPrice = {500, 1000, 2000, 4000, 0};
    db.SkillLv = {0, 0, 0, 0};
    db.ItemBuy = std::vector<bool>(8, false);
    db.FirstPlayer = true;
    db.EditMode = false;
}

}  // namespace talvo::scenes
