#pragma once
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace eng {

// Draws its sprite at the object's world transform. Lower sorting orders draw
// first; equal orders in creation order.
class SpriteRenderer final : public Behaviour<SpriteRenderer> {
public:
    Sprite sprite;
    Color color;  // multiplies the sprite's colour; alpha is the visibility
    int sortingOrder = 0;

    void setAlpha(float a) { color.a = a; }
};

}  // namespace eng
