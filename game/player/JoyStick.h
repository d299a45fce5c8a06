#pragma once
// The on-screen stick, the hero's only way to move. The knob follows the
// finger within a circle; the hero turns to the drag direction and walks
// straight ahead at a constant speed while the finger stays down, unless an
// attack is in its firing lock. Holding the stick also charges the static
// item by 15 per full second.
#include "engine/Engine.h"

namespace talvo {

class PlayerCtrl;
class PlayerDatabase;

class JoyStick : public eng::Behaviour<JoyStick> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<eng::Object> PlayerObject;
    eng::Ref<eng::Animator> ani;
    eng::Ref<eng::Object> Player;
    eng::Ref<PlayerCtrl> playerCtrl;  // keeps the walk inside the arena
    eng::Ref<eng::RectTransform> Stick;  // the knob, first child
    float PlayerMovingSpeed = 0;          // world units per second
    eng::Vec2 StickFirstPos;              // screen pixels, of the current layout
    eng::Vec2 JoyVec;
    float Radius = 0;                     // screen pixels, of the current layout
    bool MoveFlag = false;
    float staticTime = 0;
    // The rest point and the radius as the canvas holds them (canvas units),
    // taken at the first frame: the pixel values above are worked out from
    // them whenever they are used, so a resized window keeps the stick true.
    eng::Vec2 StickRestAnchor;
    float CanvasRadius = 0;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void Drag(const eng::PointerData& _Data);
    void DragEnd();
    // StickFirstPos and Radius in the screen's pixels now.
    void ScreenGeometry();
};

// Desktop play on the stick: the arrow keys and a gamepad's left stick act as
// a finger holding the knob on the rim in that direction; letting go is the
// end of the drag. A finger on the stick is left alone while no key is held.
class JoyStickKeys : public eng::Behaviour<JoyStickKeys> {
public:
    float deadZone = 0.15f;  // share of the gamepad stick's travel
    bool driving = false;

    void onUpdate() override;
    // The held direction (unit, or zero).
    static eng::Vec2 heldDirection(const eng::Input& in, float deadZone);
};

}  // namespace talvo
