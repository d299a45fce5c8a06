#pragma once
// The nearest-enemy search shared by the E arrow and the chain lightning.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

// Straight-line distance rounded to three decimals (halves to even), so that
// enemies that look equally far are equally far.
float roundedDistance(eng::Vec2 a, eng::Vec2 b);

// Objects tagged "ENEMY" whose rounded distance to `from` is at most `range`
// and whose EnemyCtrl is alive (Live 0), nearest first. The sort is a stable
// bubble sort, so equal distances keep the scene's listing order.
std::vector<eng::Object*> enemiesInRange(eng::Vec2 from, float range);

}  // namespace talvo
