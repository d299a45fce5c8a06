#pragma once
// Layout of a UI object inside its parent's rectangle, in canvas units (the
// canvas scales its tree so that the screen is 1080 units high).
//
// The pivot point of the object sits at the anchor point of the parent's
// rectangle (anchor 0..1 on each axis) plus anchoredPosition, scaled by the
// parent's accumulated scale. Screen coordinates are pixels, origin bottom
// left, like pointer positions.
#include "engine/core/Object.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

class RectTransform final : public Behaviour<RectTransform> {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};

    // Scale from canvas units to screen pixels for this object's contents.
    Vec2 lossyScale() const;
    Rect screenRect() const;
    // The pivot's screen position; setting it moves anchoredPosition.
    Vec2 position() const;
    void setPosition(Vec2 screen);
    // Where the pivot would be on screen with that anchoredPosition, in the
    // parent's current layout (a rest point kept in canvas units follows a
    // resize).
    Vec2 positionAt(Vec2 anchored) const;
    // The canvas root's scale factor for a canvas object (1 otherwise).
    RectTransform* parentRect() const;

private:
    Rect parentScreenRect(Vec2& parentScale) const;
};

// The HUD root: fills the screen and scales its tree by screen height / 1080.
class Canvas final : public Behaviour<Canvas> {
public:
    float referenceHeight = 1080;
    float scaleFactor() const;
};

}  // namespace eng
