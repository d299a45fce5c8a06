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
    // Share of white mixed into the drawn colour (0..1), alpha unchanged:
    // a hit flash that leaves the colour the game set alone.
    float flash = 0;

    void setAlpha(float a) { color.a = a; }
    // The colour drawn: sprite colour times renderer colour, then the flash.
    Color drawnColor() const {
        Color c = sprite.color * color;
        if (flash > 0) {
            float a = c.a;
            c = lerp(c, Color(1, 1, 1, 1), flash);
            c.a = a;
        }
        return c;
    }
};

}  // namespace eng
