#include "game/skills/SkillManager.h"

// Placeholder until casting and the pools land.
namespace talvo {

void SkillManager::onCreate() {}
void SkillManager::onStart() {}
void SkillManager::onUpdate() {}
void SkillManager::onQuit() {}

}  // namespace talvo

namespace talvo {
void SkillManager::FrozenMake(eng::Object&) {}
void SkillManager::ElecMake(eng::Object&) {}
void SkillManager::HydraMake(eng::Object&) {}
}  // namespace talvo
