/*
 * Keeps the first PlayerDatabase created alive across scene changes and destroys the object of a
 * later one, fills the built-in balance tables, and adds ints with clamping.
 */
#include "game/state/PlayerDatabase.h"

#include <climits>

namespace talvo {

void PlayerDatabase::onCreate() {
    eng::Screen::sleepTimeout = eng::Screen::kNeverSleep;
    if (instance.get() && instance.get() != this) {
        eng::destroy(object());
        return;
    }
    object().keepAcrossScenes();
    instance = eng::Ref<PlayerDatabase>(this);
}

void PlayerDatabase::Default() {
    // Values are appended, so a second call would leave ten entries here, with the first five
    // still at indexes 0 to 4.
    for (int i = 0; i < 5; ++i) CoolTime.push_back(0);
    for (int i = 0; i < 5; ++i) SkillFiring.push_back(false);
    for (float v : {1.f, 1.2f, 1.6f, 1.8f, 2.f}) QskillAbility.push_back(v);
    for (float v : {0.f, 1.f, 1.5f, 2.f, 2.5f}) WskillCoolTime.push_back(v);
    for (float v : {100.f, 120.f, 140.f, 160.f, 180.f}) EskillDistance.push_back(v);
    for (int v : {500, 600, 700, 800, 900}) RskillDamage.push_back(v);
    for (int v : {25, 27, 29, 32, 35, 40, 45, 50, 55}) GoldValue.push_back(v);
    for (int v : {10, 50, 100, 150, 250, 300, 450, 500, 550}) ScoreValue.push_back(v);
}

int saturatingAdd(int a, int b) {
    // Summed in long long because int overflow is undefined: 2147483647 + 1 gives 2147483648,
    // which is then clamped.
    long long r = (long long)a + (long long)b;
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return int(r);
}

}  // namespace talvo
