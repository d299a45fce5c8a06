/*
 * Connects the children Button0 to Button4 to five SkillManager calls, in the order of the table
 * in onStart. The listeners reach the manager through a reference checked at each press, so a
 * press without one does nothing.
 */
#include "game/player/SkillButtonCtrl.h"

#include <string>

#include "game/skills/SkillManager.h"

namespace talvo {

void SkillButtonCtrl::onStart() {
    SM = eng::find<SkillManager>();
    using Op = void (SkillManager::*)();
    const Op ops[5] = {&SkillManager::Qbutton, &SkillManager::Wbutton, &SkillManager::Ebutton,
                       &SkillManager::Rbutton, &SkillManager::NormalAttack};
    for (int i = 0; i < 5; ++i) {
        eng::Object* button = object().child("Button" + std::to_string(i));
        eng::PointerEvents* events = button ? button->get<eng::PointerEvents>() : nullptr;
        // A missing child still adds a null to trigger, so index i means the same button in
        // trigger and entry.
        if (button && !events) events = &button->add<eng::PointerEvents>();
        trigger.push_back(events);
        eng::Ref<SkillManager> sm = SM;
        Op op = ops[i];
        entry.push_back({eng::PointerKind::Down, {}});
        entry.back().listeners.push_back([sm, op](const eng::PointerData&) {
            if (auto* m = sm.get()) (m->*op)();
        });
        if (events) events->entries.push_back(entry.back());
    }
}

}  // namespace talvo
