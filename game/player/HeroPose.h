#pragma once
// The hero's poses, played by the animator on "PlayerObject" as every
// figure's are: a bob and swinging hands while "run" is set, a fallen grey
// figure for "death" (layer 0); a coloured flash while "q", "e" or "r" is
// set and a golden glow for "rebirth" (layer 1, over the first). Every part
// follows the alpha of "PlayerObject"'s own sprite, so fading the figure
// (the revival blink) fades all of it.
#include "engine/Engine.h"

namespace talvo {

void addHeroPoses(eng::Animator& a);

}  // namespace talvo
