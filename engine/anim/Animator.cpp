#include "engine/anim/Animator.h"

#include "engine/core/World.h"

namespace eng {

void Animator::onUpdate() { stateTime += Time::delta() * speed; }

}  // namespace eng
