#include "game/stage/EnemyCtrl.h"

// Placeholders until the behaviour routines land.
namespace talvo {

eng::Routine EnemyCtrl::NormalC() { co_return; }
eng::Routine EnemyCtrl::BranokC() { co_return; }
eng::Routine EnemyCtrl::SkarnC() { co_return; }
eng::Routine EnemyCtrl::QuorinC() { co_return; }
eng::Routine EnemyCtrl::BossMorvikC() { co_return; }
eng::Routine EnemyCtrl::BossSkarnC() { co_return; }
eng::Routine EnemyCtrl::BossBranokC() { co_return; }
eng::Routine EnemyCtrl::BossQuorinC() { co_return; }
eng::Routine EnemyCtrl::BossDaltorC() { co_return; }
eng::Routine EnemyCtrl::BossVesparC() { co_return; }
eng::Routine EnemyCtrl::BossTalvoC() { co_return; }
void EnemyCtrl::BossQuorinPos(eng::Transform&) {}

}  // namespace talvo
