#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The enemies' attack objects land with the stages issue.
void registerEnemyAttackTemplates() {}

}  // namespace talvo::scenes
