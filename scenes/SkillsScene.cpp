#include "engine/Engine.h"
#include "game/skills/SkillManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The skill manager and the templates of its seventeen pools. The enemy
// attack templates come from their own file; a template that is not
// registered reads as null and its pool stays empty.
void addSkillManager(eng::World& w) {
    auto& o = w.create("SkillManager");
    auto& sm = o.add<SkillManager>();
    auto t = [&](const char* name) { return eng::Ref<eng::Object>(w.templateObject(name)); };
    sm.Qskill = t("Qskill");
    sm.Wskill = t("Wskill");
    sm.Eskill = t("Eskill");
    sm.Rskill = t("Rskill");
    sm.Askill = t("Askill");
    sm.Frozen = t("Frozen");
    sm.Hydra = t("Hydra");
    sm.Electric = t("Electric");
    sm.PimLaser = t("PimLaser");
    sm.BrannokShadow = t("BrannokShadow");
    sm.QuorinAttack = t("QuorinAttack");
    sm.BossQuorinAttack = t("BossQuorinAttack");
    sm.BossBrannokShadow = t("BossBrannokShadow");
    sm.BossBrannokBall = t("BossBrannokBall");
    sm.BossVesparAttack = t("BossVesparAttack");
    sm.BossTalvoQ = t("BossTalvoQ");
    sm.BossTalvoR = t("BossTalvoR");
}

}  // namespace talvo::scenes
