#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The enemies and bosses land with the stages issue.
void registerEnemyTemplates() {}

}  // namespace talvo::scenes
