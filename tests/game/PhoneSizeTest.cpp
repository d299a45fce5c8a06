// Sized for a phone: on the 1080-unit-high canvas no text is smaller than
// 32 units (12 sp on a 1080-pixel phone) and no touch target is smaller than
// 126 units (48 dp) either way. Walks every widget of the lobby and of a
// run, shown or not, the controls and the gold labels included.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "scenes/Game.h"

namespace {

constexpr float kMinText = 32;
constexpr float kMinTarget = 126;

std::string pathOf(const eng::Object& o) {
    std::string p = o.name;
    for (const eng::Object* a = o.parent(); a; a = a->parent()) p = a->name + "/" + p;
    return p;
}

// Every widget under a canvas that is too small, one line each.
std::string tooSmall(eng::World& w) {
    std::ostringstream out;
    for (auto& up : w.objects()) {
        eng::Object& o = *up;
        if (o.destroyed() || !o.getInParents<eng::Canvas>()) continue;
        auto* rt = o.get<eng::RectTransform>();
        if (!rt) continue;
        float scale = rt->lossyScale().y / float(eng::Screen::height) * 1080.f;
        if (auto* t = o.get<eng::Text>(); t && t->size * scale < kMinText - 0.01f)
            out << pathOf(o) << ": text " << t->size * scale << " \"" << t->text << "\"\n";
        bool touchable = o.get<eng::Button>() || o.get<eng::PointerEvents>();
        eng::Rect r = rt->screenRect();
        float unit = 1080.f / float(eng::Screen::height);
        if (touchable && std::min(r.w, r.h) * unit < kMinTarget - 0.01f)
            out << pathOf(o) << ": target " << r.w * unit << " x " << r.h * unit << "\n";
    }
    return out.str();
}

}  // namespace

TEST(PhoneSize, EveryTextAndTouchTargetOfBothScenesIsLargeEnough) {
    for (const char* scene : {"Shop", "Stage"}) {
        SCOPED_TRACE(scene);
        eng::Harness h;
        talvo::registerGame();
        h.load(scene);
        h.step(3);
        EXPECT_EQ(tooSmall(h.world), "");
    }
}
