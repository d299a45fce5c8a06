#include "game/stage/EnemyAttacks.h"

// Placeholders until the attack objects land.
namespace talvo {

void PimLaserCtrl::onCreate() {}
void PimLaserCtrl::onUpdate() {}
void PimLaserCtrl::Default() {}
void QuorinAttackCtrl::onCreate() {}
void QuorinAttackCtrl::onUpdate() {}
void QuorinAttackCtrl::Default() {}
void BrannokShadowCtrl::onCreate() {}
void BrannokShadowCtrl::onUpdate() {}
void BrannokShadowCtrl::Default() {}
void BossBranokBallCtrl::onUpdate() {}
void BossBranokBallCtrl::onTriggerEnter(eng::Collider&) {}
void BossBranokBallCtrl::Default() {}
void BossVespraAttackCtrl::onUpdate() {}
void BossVespraAttackCtrl::Default() {}
void BossTalvoAttack::onCreate() {}
void BossTalvoAttack::onTriggerEnter(eng::Collider&) {}
void BossTalvoAttack::Default() {}
void BossDaltorCtrl::onTriggerEnter(eng::Collider&) {}
void skarnColor::onStart() {}
void skarnColor::onTriggerEnter(eng::Collider&) {}
void EnemyFrozen::onStart() {}
void EnemyFrozen::onTriggerStay(eng::Collider&) {}
void EnemyFrozen::onTriggerExit(eng::Collider&) {}

}  // namespace talvo
