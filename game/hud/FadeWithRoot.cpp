/*
 * Gathers the images and texts below an object once, at creation, then rewrites their alphas on
 * enabling and on each update.
 */
#include "game/hud/FadeWithRoot.h"

namespace talvo {

void FadeWithRoot::onCreate() {
    for (eng::Transform* t : object().transform.children()) collect(t->object());
}

void FadeWithRoot::collect(eng::Object& o) {
    Part p;
    p.image = o.get<eng::Image>();
    p.text = o.get<eng::Text>();
    if (auto* i = p.image.get()) p.base = i->color.a;
    else if (auto* t = p.text.get()) p.base = t->color.a;
    if (p.image.get() || p.text.get()) parts.push_back(p);
    for (eng::Transform* t : o.transform.children()) collect(t->object());
}

void FadeWithRoot::apply() {
    auto* root = object().get<eng::Image>();
    float a = root ? root->color.a : 1;
    // Scaling the stored base keeps repeated calls from compounding: 0.8 under a root at 0.5 gives
    // 0.4 every time.
    for (Part& p : parts) {
        if (auto* i = p.image.get()) i->color.a = p.base * a;
        if (auto* t = p.text.get()) t->color.a = p.base * a;
    }
}

}  // namespace talvo
