#include "engine/Engine.h"
#include "game/skills/SkillManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addSkillManager(eng::World& w) {
    auto& o = w.create("SkillManager");
    o.add<SkillManager>();
}

void registerSkillTemplates() {}

}  // namespace talvo::scenes
