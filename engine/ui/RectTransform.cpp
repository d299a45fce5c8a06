/*
 * Turns anchors, pivots and scales into screen pixels by walking up the parents on every query, so
 * a resize shows in the next one. The walk ends at a Canvas, which fills the screen, or at an
 * object whose parent has no RectTransform, which is laid out against the whole screen at scale 1.
 */
#include "engine/ui/RectTransform.h"

#include "engine/platform/Screen.h"

namespace eng {

float Canvas::scaleFactor() const { return float(Screen::height) / referenceHeight; }

RectTransform* RectTransform::parentRect() const {
    Object* p = object().parent();
    return p ? p->get<RectTransform>() : nullptr;
}

Vec2 RectTransform::lossyScale() const {
    if (auto* c = object().get<Canvas>()) {
        float f = c->scaleFactor();
        // Overwrites the canvas object's own scale even from a const call, so a value set there by
        // hand does not last.
        const_cast<RectTransform*>(this)->scale = {f, f};
        return {f, f};
    }
    RectTransform* p = parentRect();
    return p ? p->lossyScale() * scale : scale;
}

Rect RectTransform::parentScreenRect(Vec2& parentScale) const {
    RectTransform* p = parentRect();
    if (!p) {
        parentScale = {1, 1};
        return {0, 0, float(Screen::width), float(Screen::height)};
    }
    parentScale = p->lossyScale();
    return p->screenRect();
}

Rect RectTransform::screenRect() const {
    if (auto* c = object().get<Canvas>()) {
        float f = c->scaleFactor();
        auto* self = const_cast<RectTransform*>(this);
        self->scale = {f, f};
        // On a 1280x720 screen with reference 1080, f is 2/3 and the size becomes 1920x1080 units.
        self->size = {float(Screen::width) / f, c->referenceHeight};
        return {0, 0, float(Screen::width), float(Screen::height)};
    }
    Vec2 ps;
    Rect pr = parentScreenRect(ps);
    Vec2 s = ps * scale;
    // The offset uses only the parent's scale, so changing this object's scale resizes it about a
    // fixed pivot.
    Vec2 pivotPos{pr.x + anchor.x * pr.w + anchoredPosition.x * ps.x, pr.y + anchor.y * pr.h + anchoredPosition.y * ps.y};
    float w = size.x * s.x, h = size.y * s.y;
    return {pivotPos.x - pivot.x * w, pivotPos.y - pivot.y * h, w, h};
}

Vec2 RectTransform::position() const {
    Rect r = screenRect();
    return {r.x + pivot.x * r.w, r.y + pivot.y * r.h};
}

Vec2 RectTransform::positionAt(Vec2 anchored) const {
    if (object().get<Canvas>()) return position();
    Vec2 ps;
    Rect pr = parentScreenRect(ps);
    return {pr.x + anchor.x * pr.w + anchored.x * ps.x, pr.y + anchor.y * pr.h + anchored.y * ps.y};
}

void RectTransform::setPosition(Vec2 screen) {
    if (object().get<Canvas>()) return;
    Vec2 ps;
    Rect pr = parentScreenRect(ps);
    Vec2 a{pr.x + anchor.x * pr.w, pr.y + anchor.y * pr.h};
    // Inverse of positionAt(); an axis with zero parent scale gets 0 instead of a division by
    // zero.
    anchoredPosition = {ps.x != 0 ? (screen.x - a.x) / ps.x : 0, ps.y != 0 ? (screen.y - a.y) / ps.y : 0};
}

}  // namespace eng
