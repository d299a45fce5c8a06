#pragma once
// UI pointer dispatch (frame step 3, after the starts).
//
// A pointer going down hits the topmost visible raycast target (an Image, or
// a Text with raycastTarget) of any active Canvas, later siblings on top. The
// event then bubbles from that object up its parents to the first object
// that handles it: PointerEvents entries of that kind, a Button for down and
// click, a ScrollView or PointerEvents for drags. The drag and the up of a
// pointer go to the objects chosen at its down, even when the pointer has
// left them; a click needs the release over the same click handler. Each
// pointer id is tracked on its own, so one finger can hold the stick while
// another taps a button. A mouse-wheel turn hits the same way and goes up
// to the first enabled ScrollView (ScrollView::wheelStep per notch).
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace eng {
class World;
namespace ui {

void dispatchPointers(World& world);
// The back key to the topmost BackKey on screen (later canvases, then later
// in the tree, on top), which takes it. Runs right after the pointers.
void dispatchBackKey(World& world);
// Topmost raycast target under a screen point, or null.
Object* raycast(World& world, Vec2 screen);
// The button pressed last ("selected UI object").
Ref<Object>& selected();
// Forget every held pointer (scene loads).
void resetPointers();

}  // namespace ui
}  // namespace eng
