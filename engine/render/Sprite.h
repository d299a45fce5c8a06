#pragma once
// Procedural sprites: a shape, its size in local units and a colour. The
// renderer multiplies the sprite's colour by the renderer's colour.
#include "engine/render/Color.h"

namespace eng {

enum class Shape : uint8_t {
    None,
    Circle,         // filled disc
    CircleOutline,  // thin outline
    Ring,           // thick ring: `thickness` is the share of the radius
    Rect,
    RoundRect,      // `corner` is the corner radius in local units
    Triangle,       // pointing along +y
    Arrow,          // a chevron pointing along +y
    Beam,           // a long rectangle along +x starting at the origin
    Star,           // five points
    Diamond,
};

struct Sprite {
    Shape shape = Shape::None;
    Vec2 size{1, 1};
    Color color;
    float thickness = 0.15f;
    float corner = 0.1f;
    bool glow = false;  // additive blending
};

}  // namespace eng
