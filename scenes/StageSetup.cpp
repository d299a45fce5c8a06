#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The stage manager lands with the stages issue.
void addStageManager(eng::World&) {}

}  // namespace talvo::scenes
