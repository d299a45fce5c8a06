/*
 * Finds living enemies around a point and orders them by rounded distance, which serves for both
 * the range test and the sort.
 */
#include "game/skills/EnemySearch.h"

#include <cmath>

#include "game/stage/EnemyCtrl.h"

namespace talvo {

// Distances of 1.9996 and 2.0004 both become 2, so they tie and a range of 2 accepts both.
float roundedDistance(eng::Vec2 a, eng::Vec2 b) {
    double d = std::sqrt(double(a.x - b.x) * double(a.x - b.x) + double(a.y - b.y) * double(a.y - b.y));
    // nearbyint rounds halves to even in the default rounding mode.
    return float(std::nearbyint(d * 1000.0) * 0.001);
}

std::vector<eng::Object*> enemiesInRange(eng::Vec2 from, float range) {
    std::vector<eng::Object*> found;
    std::vector<float> dist;
    for (eng::Object* o : eng::objectsWithTag("ENEMY")) {
        auto* ec = o->getInParents<EnemyCtrl>();
        if (!ec || ec->Live != 0) continue;
        float d = roundedDistance(from, o->transform.position());
        if (d > range) continue;
        found.push_back(o);
        dist.push_back(d);
    }
    // found and dist are swapped together, so one index keeps describing one enemy.
    for (size_t i = 0; i + 1 < found.size(); ++i)
        for (size_t j = 0; j + 1 < found.size() - i; ++j)
            if (dist[j] > dist[j + 1]) {
                std::swap(dist[j], dist[j + 1]);
                std::swap(found[j], found[j + 1]);
            }
    return found;
}

}  // namespace talvo
