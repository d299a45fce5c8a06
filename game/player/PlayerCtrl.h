#pragma once
// The hero's controller in "Stage": wires the hero to the HUD, puts the stick
// and the skill-button set on screen on the side the player chose, resets
// the run fields of the shared record and turns the bought items and skill
// levels into this run's settings. Every frame it shows the static charge.
//
// Its second half (PlayerDeath.cpp) is the end of a run: what hurts the hero,
// the shield's one absorbed laser, death, the angel's one revival, and the
// game-over sequence that banks the run and shows the tier earned. A won run
// ends through the same sequence.
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SkillManager;
class SoundManager;
class StageManager;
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
    // The box the hero's centre stays in, taken from the "WALL" boxes at
    // creation: his fire point, in any facing, never passes a wall's middle
    // line, so every shot starts inside or on a wall. Unbounded without
    // walls.
    eng::Vec2 ArenaMin{-1e9f, -1e9f};
    eng::Vec2 ArenaMax{1e9f, 1e9f};

    void onCreate() override;
    void onUpdate() override;

    void ArenaDefault();
    void UIDefault();
    void PlayerDefault();
    void ItemDefault();
    // true: "joyStickR", false: "joyStickL".
    void InstantiateJoyStick(bool Symmetry);
    void DestroyJoyStick(bool Symmetry);
    // true: "SkillButtonComR", false: "SkillButtonComL".
    void InstantiateSkillButton(bool Symmetry);
    // Puts the hero back inside ArenaMin..ArenaMax; whatever moves him (the
    // stick, the blink) calls it right after the move.
    void KeepInArena();
    void trueSkillButton(bool Symmetry);
    void falseSkillButton(bool Symmetry);

    // ---- death, revival and game over (PlayerDeath.cpp)
    eng::Ref<StageManager> stage;  // found on the first frame; tells a won run
    // The game-over sequence has begun: the run is over for good.
    bool GameOverBool = false;
    // The run ended because the last boss died, not the hero.
    bool ClearBool = false;
    eng::Component::RoutineHandle rebirthC;
    // StageClear as banked at game over: the tier shown is the tier earned,
    // even if the first stage's start comes due while the panel counts up.
    int BankedClear = 0;

    // Watches for a won run from the first frame on.
    void onStart() override;
    // "ENEMY" and "BLADE" kill; "PIMLASER" kills unless the shield takes it.
    void onTriggerEnter(eng::Collider& other) override;
    // The frame in which the shield last took a laser, and its flash.
    uint64_t absorbedFrame = ~uint64_t(0);
    eng::Component::RoutineHandle grimC;
    // A body in the same step as the absorbed laser: the shield stays up.
    void UndoAbsorb();
    void GameOver();
    void PlayerDie();
    eng::Routine PlayerRebirth();
    eng::Routine UIEffect();
    void EmblemCtlr();
    void GrimEffect();
    eng::Routine GrimSusColor();
    // The last boss is dead: the controls go and the run is banked.
    void RunClear();
    eng::Routine RunWatch();
};

}  // namespace talvo
