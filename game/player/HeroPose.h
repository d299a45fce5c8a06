#pragma once
// Poses the hero's procedural figure from his animator's bools: a bob and
// swinging hands while "run" is set, a coloured flash while "q", "e" or "r"
// is set, a fallen grey figure for "death" and a golden glow for "rebirth".
// It sits on "PlayerObject" and follows the alpha of that object's own
// sprite, so fading the figure (the revival blink) fades every part.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class HeroPose : public eng::Behaviour<HeroPose> {
public:
    // The parts, children of this object, found by name at start.
    eng::Ref<eng::SpriteRenderer> base, body, cape, visor, handL, handR, flash;
    float runClock = 0;
    float castClock = 0;
    float fallen = 0;  // 0 standing .. 1 lying
    bool wasCasting = false;

    void onStart() override;
    void onUpdate() override;

private:
    struct Part {
        eng::Ref<eng::SpriteRenderer> r;
        eng::Color color;
        eng::Vec2 at;
    };
    std::vector<Part> parts_;
};

}  // namespace talvo
