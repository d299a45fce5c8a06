/*
 * Looks up one button's parts once at start, then each frame turns remaining over full cooldown
 * into the sweep's fill and the cover's visibility.
 */
#include "game/player/AttackButtonLook.h"

#include <algorithm>
#include <string>

#include "game/skills/SkillManager.h"

namespace talvo {

void AttackButtonLook::onStart() {
    SM = eng::find<SkillManager>();
    eng::Object* button = object().child("Button" + std::to_string(Index));
    eng::Object* blue = button ? button->child("Blue") : nullptr;
    Sweep = blue ? blue->get<eng::Image>() : nullptr;
    Cover = button ? button->child("Grey") : nullptr;
}

void AttackButtonLook::onUpdate() {
    auto* sm = SM.get();
    if (!sm || size_t(Index) >= sm->ViewTime.size() || size_t(Index) >= sm->coolTime.size()) return;
    float full = sm->coolTime[size_t(Index)];
    float left = sm->ViewTime[size_t(Index)];
    // With 0.3 left of 1.2 the share is 0.25; a full time of zero gives 0, so nothing is divided
    // by it.
    float share = full > 0 ? std::clamp(left / full, 0.f, 1.f) : 0.f;
    if (auto* s = Sweep.get()) s->fillAmount = share;
    if (auto* c = Cover.get(); c && c->activeSelf() != (share > 0)) c->setActive(share > 0);
}

}  // namespace talvo
