#include "game/hud/UIManager.h"

#include "game/state/PlayerDatabase.h"

namespace talvo {

void UIManager::onCreate() { database = eng::find<PlayerDatabase>(); }

void UIManager::InGameScore(int value) {
    if (auto* db = database.get()) db->InGameScore = saturatingAdd(db->InGameScore, value);
}

void UIManager::InGameGold(eng::Object&, int value) {
    if (auto* db = database.get()) db->InGameGold = saturatingAdd(db->InGameGold, value);
}

void UIManager::FirstSave() {}
void UIManager::GoldEffect(eng::Text&) {}
void UIManager::ScoreEffect(eng::Text&) {}

}  // namespace talvo
