#pragma once
// The real "Stage" scene for the hero's tests. The shared record survives a
// scene load, so a set-up is written into it and the scene loaded again: the
// hero's controller then builds the run from it, as when a run starts from
// the lobby.
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/player/JoyStick.h"
#include "game/player/PlayerCtrl.h"
#include "game/skills/SkillManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace herotest {

struct StageRun {
    eng::Harness h;
    talvo::PlayerDatabase* db = nullptr;

    explicit StageRun(const std::function<void(talvo::PlayerDatabase&)>& setup = {},
                      const std::string& scene = "Stage") {
        talvo::registerGame();
        h.load("Stage");
        db = h.world.find<talvo::PlayerDatabase>();
        // Known options whatever a save file on this machine says.
        db->Symmetry = false;
        db->Arrow = true;
        db->EditMode = false;
        db->ItemBuy.assign(8, false);
        db->SkillLv.assign(4, 0);
        if (setup) setup(*db);
        h.load(scene);
        db = h.world.find<talvo::PlayerDatabase>();
    }

    eng::Object* canvas() { return h.world.findObject("Canvas"); }
    eng::Object* player() { return h.world.findObject("Player"); }
    talvo::PlayerCtrl* ctrl() { return h.world.find<talvo::PlayerCtrl>(); }
    talvo::SkillManager* skills() { return h.world.find<talvo::SkillManager>(); }
    talvo::JoyStick* stick() { return h.world.find<talvo::JoyStick>(); }
    eng::Animator* animator() { return h.world.findObject("Player/PlayerObject")->get<eng::Animator>(); }
    eng::Vec2 knob() { return stick()->Stick->position(); }
    float heroAngle() { return eng::wrapDegrees(player()->transform.rotation()); }
    eng::Vec2 heroPos() { return player()->transform.position(); }
};

}  // namespace herotest
