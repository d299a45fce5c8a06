/*
 * Turns a pointer position into the hero's heading and walk. Drag sets the facing and raises
 * MoveFlag, onUpdate moves the hero while the flag is up, and DragEnd lowers it and sends the knob
 * home. ScreenGeometry refreshes the pixel values before they are used. JoyStickKeys, on the same
 * object, builds pointer positions from the keys or gamepad and goes through the same Drag and
 * DragEnd.
 */
#include "game/player/JoyStick.h"

#include <cmath>

#include "game/player/PlayerCtrl.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

void JoyStick::onCreate() {
    database = eng::find<PlayerDatabase>();
    eng::Object* knob = object().childAt(0);
    Stick = knob ? knob->get<eng::RectTransform>() : nullptr;
    eng::Object* hero = eng::findObject("Player");
    Player = hero;
    PlayerObject = hero ? hero->child("PlayerObject") : nullptr;
    playerCtrl = hero ? hero->get<PlayerCtrl>() : nullptr;
}

void JoyStick::onStart() {
    ani = PlayerObject ? PlayerObject->get<eng::Animator>() : nullptr;
    auto* own = object().get<eng::RectTransform>();
    CanvasRadius = own ? own->size.y / 2 : 0;
    if (auto* knob = Stick.get()) StickRestAnchor = knob->anchoredPosition;
    ScreenGeometry();
    MoveFlag = false;
    if (auto* a = ani.get()) a->setBool("run", false);
}

void JoyStick::ScreenGeometry() {
    // Pointer positions are screen pixels; the canvas scales with the
    // screen, so pixels are only good for the layout of this moment.
    if (auto* knob = Stick.get()) StickFirstPos = knob->positionAt(StickRestAnchor);
    auto* own = object().get<eng::RectTransform>();
    auto* parent = own ? own->parentRect() : nullptr;
    // A canvas radius of 100 under a parent scaled by 1.5 gives 150 pixels; without a parent rect
    // the scale counts as 1.
    Radius = CanvasRadius * (parent ? parent->lossyScale().x : 1);
}

void JoyStick::Drag(const eng::PointerData& _Data) {
    ScreenGeometry();
    if (auto* a = ani.get()) a->setBool("run", true);
    MoveFlag = true;
    eng::Vec2 p = _Data.position;
    JoyVec = (p - StickFirstPos).normalized();
    float d = eng::distance(p, StickFirstPos);
    if (auto* knob = Stick.get()) knob->setPosition(StickFirstPos + JoyVec * (d < Radius ? d : Radius));
    // Passing x before y measures the angle clockwise from up, and the minus below makes it a
    // counterclockwise rotation: a drag to the right gives 90, so -90 is set.
    float theta = eng::atan2(JoyVec.x, JoyVec.y) * eng::kRadToDeg;
    if (auto* hero = Player.get()) hero->transform.setRotation(-theta);
}

void JoyStick::DragEnd() {
    if (auto* a = ani.get()) a->setBool("run", false);
    MoveFlag = false;
    if (auto* knob = Stick.get()) knob->anchoredPosition = StickRestAnchor;
    ScreenGeometry();
    JoyVec = {};
}

void JoyStick::onUpdate() {
    ScreenGeometry();
    auto* db = database.get();
    if (!db) return;
    float dt = eng::Time::delta();

    bool firing = false;
    // Any firing skill holds the hero in place, but MoveFlag stays up, so he walks on afterwards
    // without a new drag.
    for (bool f : db->SkillFiring) firing = firing || f;
    if (!firing && MoveFlag)
        if (auto* p = Player.get()) {
            p->transform.translate(eng::Vec2{0, 1} * (dt * PlayerMovingSpeed));
            if (auto* ctrl = playerCtrl.get()) ctrl->KeepInArena();
        }

    // Holding charges the static item whether or not the hero could walk.
    if (MoveFlag && db->StaticStack < 100) {
        staticTime += dt;
        if (staticTime >= 1) {
            staticTime = 0;
            db->StaticStack += 15;
        }
    } else if (!MoveFlag) {
        staticTime = 0;
    }
    // From zero, six charges make 90 and the seventh 105, which is cut to 100 here.
    if (db->StaticStack >= 100) db->StaticStack = 100;
}

eng::Vec2 JoyStickKeys::heldDirection(const eng::Input& in, float deadZone) {
    eng::Vec2 keys;
    if (in.getKey(eng::Key::Up)) keys.y += 1;
    if (in.getKey(eng::Key::Down)) keys.y -= 1;
    if (in.getKey(eng::Key::Right)) keys.x += 1;
    if (in.getKey(eng::Key::Left)) keys.x -= 1;
    eng::Vec2 pad = in.axis.length() >= deadZone ? in.axis : eng::Vec2{};
    return (keys + pad).normalized();
}

void JoyStickKeys::onUpdate() {
    auto* stick = object().get<JoyStick>();
    if (!stick) return;
    eng::Vec2 dir = heldDirection(object().world().input(), deadZone);
    if (dir.lengthSq() > 0) {
        stick->ScreenGeometry();
        eng::PointerData d;
        d.position = stick->StickFirstPos + dir * stick->Radius;
        stick->Drag(d);
        // Remembers that the drag came from here, so DragEnd is called once on release and a
        // finger's own drag is not ended.
        driving = true;
    } else if (driving) {
        driving = false;
        stick->DragEnd();
    }
}

}  // namespace talvo
