/*
 * Builds scene objects by attaching engine components and filling in their fields. World sprites
 * go through sprite, canvas pieces through rect, and the Object-suffixed builders first create the
 * object and then hand it to the matching component builder. A button is stacked from these: an
 * image object, a Button component and a child text object. Nothing is kept here between calls;
 * each builder returns a reference so the caller can adjust the result.
 */
#include "scenes/Artwork.h"

#include <cmath>

namespace talvo::art {

using eng::Color;
using eng::Object;
using eng::Shape;
using eng::Vec2;

eng::SpriteRenderer& sprite(Object& o, Shape shape, Vec2 size, Color color, int order, bool glow) {
    auto& r = o.add<eng::SpriteRenderer>();
    r.sprite.shape = shape;
    r.sprite.size = size;
    r.sprite.color = color;
    r.sprite.glow = glow;
    r.sortingOrder = order;
    return r;
}

Object& spriteObject(eng::World& w, const std::string& name, Object* parent, Vec2 at, Shape shape, Vec2 size,
                     Color color, int order, bool glow) {
    auto& o = w.create(name, parent);
    o.transform.localPosition = at;
    sprite(o, shape, size, color, order, glow);
    return o;
}

eng::RectTransform& rect(Object& o, Vec2 anchor, Vec2 at, Vec2 size) {
    auto& rt = o.add<eng::RectTransform>();
    rt.anchor = anchor;
    rt.anchoredPosition = at;
    rt.size = size;
    return rt;
}

Object& uiObject(eng::World& w, const std::string& name, Object& parent, Vec2 anchor, Vec2 at, Vec2 size) {
    auto& o = w.create(name, &parent);
    rect(o, anchor, at, size);
    return o;
}

// Call this after rect: the corner radius is read from the size at this moment, so a later resize
// leaves it unchanged, and an object with no RectTransform keeps the sprite's default corner. The
// radius is a fifth of the shorter side, capped at 36: a 300 by 100 piece gets 20, while a shorter
// side of 200 would give 40 and gets 36.
eng::Image& image(Object& o, Shape shape, Color color, bool touchable) {
    auto& img = o.add<eng::Image>();
    img.sprite.shape = shape;
    // Corners in canvas units, in proportion to the piece.
    if (auto* rt = o.get<eng::RectTransform>()) img.sprite.corner = std::fmin(0.2f * std::fmin(rt->size.x, rt->size.y), 36.f);
    img.color = color;
    img.raycastTarget = touchable;
    return img;
}

Object& imageObject(eng::World& w, const std::string& name, Object& parent, Vec2 anchor, Vec2 at, Vec2 size,
                    Shape shape, Color color, bool touchable) {
    // The rectangle has to exist before image runs, which takes the corner radius from it.
    auto& o = uiObject(w, name, parent, anchor, at, size);
    image(o, shape, color, touchable);
    return o;
}

eng::Text& text(Object& o, const std::string& s, int size, Color color, eng::Align align) {
    auto& t = o.add<eng::Text>();
    t.text = s;
    t.size = size;
    t.color = color;
    t.align = align;
    return t;
}

Object& textObject(eng::World& w, const std::string& name, Object& parent, Vec2 anchor, Vec2 at, Vec2 size,
                   const std::string& s, int fontSize, Color color) {
    auto& o = uiObject(w, name, parent, anchor, at, size);
    text(o, s, fontSize, color);
    return o;
}

Object& button(eng::World& w, const std::string& name, Object& parent, Vec2 anchor, Vec2 at, Vec2 size,
               const std::string& label, Color color) {
    auto& o = imageObject(w, name, parent, anchor, at, size, Shape::RoundRect, color, true);
    o.add<eng::Button>();
    // The label has the button's own size and is centred on it. Its font size is 42% of the
    // height, cut to a whole number: a height of 84 gives 35.
    auto& t = textObject(w, "Label", o, {0.5f, 0.5f}, {}, size, label, int(size.y * 0.42f));
    t.get<eng::Text>()->bold = true;
    return o;
}

}  // namespace talvo::art
