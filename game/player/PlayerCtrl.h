#pragma once
// The hero's controller in "Stage": wires the hero to the HUD, puts the stick
// and the skill-button set on screen on the side the player chose, resets
// the run fields of the shared record and turns the bought items and skill
// levels into this run's settings. Every frame it shows the static charge.
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SkillManager;
class SoundManager;
class UIManager;

class PlayerCtrl : public eng::Behaviour<PlayerCtrl> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SkillManager> sm;
    eng::Ref<SoundManager> sound;
    eng::Ref<UIManager> ui;
    eng::Ref<eng::Animator> ani;
    eng::Ref<eng::Object> PlayerObject;
    eng::Ref<eng::Object> Arrow;
    eng::Ref<eng::CircleCollider> co;  // the hit area
    eng::Ref<eng::Object> Grimsus;
    eng::Ref<eng::Object> Angel;
    bool AngerOneTime = false;
    bool ProjectileShiled = false;
    eng::Ref<eng::Object> canvas;
    eng::Ref<eng::Object> GameOverPanel;
    eng::Ref<eng::Text> ScoreText;
    eng::Ref<eng::Text> GoldText;
    eng::Ref<eng::Text> StaticText;
    // Not the Symmetry option: which stick template this run uses.
    bool symmetry = false;
    std::vector<eng::Ref<eng::Object>> ItemBox;  // static, shield, angel
    eng::Ref<eng::Object> GrimGrey;
    eng::Ref<eng::Object> AngerGrey;
    eng::Ref<eng::Object> Emblem;
    eng::Ref<eng::Text> NowEmblem;
    std::vector<std::string> EmblemTitle;
    std::vector<eng::Ref<eng::Object>> tier;

    void onCreate() override;
    void onUpdate() override;

    void UIDefault();
    void PlayerDefault();
    void ItemDefault();
    // true: "joyStickR", false: "joyStickL".
    void InstantiateJoyStick(bool Symmetry);
    void DestroyJoyStick(bool Symmetry);
    // true: "SkillButtonComR", false: "SkillButtonComL".
    void InstantiateSkillButton(bool Symmetry);
    void trueSkillButton(bool Symmetry);
    void falseSkillButton(bool Symmetry);
};

}  // namespace talvo
