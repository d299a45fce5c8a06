/*
 * Turns the frame's pointer, wheel and back-key input into calls on UI objects. A down event is
 * raycast through the canvases, and bubbling then picks separate handlers for down, click and
 * drag, kept in a map by pointer id. Later moves and the up use that entry instead of a new ray,
 * though a click casts once more at the release. The map and the selected object are static and
 * outlive a World, so held pointers have to be dropped through resetPointers when a scene loads.
 */
#include "engine/ui/UiSystem.h"

#include <map>

#include "engine/core/World.h"
#include "engine/ui/Widgets.h"

namespace eng::ui {
namespace {

// One entry per pressed pointer, made at its down and erased at its up. The three targets may be
// different objects, since each kind bubbles on its own.
struct Held {
    Ref<Object> downTarget, clickTarget, dragTarget;
    Vec2 pressPos, lastPos;
    bool dragging = false;
};
std::map<int, Held>& held() {
    static std::map<int, Held> h;
    return h;
}

bool isTarget(const Object& o) {
    if (auto* img = o.get<Image>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* t = o.get<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return false;
}

// Walks in reverse drawing order, the last child first and children before their parent, so the
// first hit is the topmost. An inactive object hides its whole subtree. A child can be hit outside
// its parent's rectangle unless an enabled scroll view cuts it off.
Object* hitTree(Object& o, Vec2 p) {
    if (!o.activeInScene() || o.destroyed()) return nullptr;
    // A scroll view shows its content only inside its own rectangle (the
    // renderer clips there): rows scrolled out of it must not catch presses
    // meant for what is drawn in their place.
    if (auto* s = o.get<ScrollView>(); s && s->enabled())
        if (auto* rt = o.get<RectTransform>(); rt && !rt->screenRect().contains(p)) return nullptr;
    auto& kids = o.transform.children();
    for (int i = int(kids.size()) - 1; i >= 0; --i)
        if (Object* h = hitTree(kids[size_t(i)]->object(), p)) return h;
    if (isTarget(o))
        if (auto* rt = o.get<RectTransform>(); rt && rt->screenRect().contains(p)) return &o;
    return nullptr;
}

// Same order as hitTree but without a point, so a BackKey deeper in the tree wins over one on its
// ancestor.
BackKey* topBackKey(Object& o) {
    if (!o.activeInScene() || o.destroyed()) return nullptr;
    auto& kids = o.transform.children();
    for (int i = int(kids.size()) - 1; i >= 0; --i)
        if (BackKey* b = topBackKey(kids[size_t(i)]->object())) return b;
    auto* b = o.get<BackKey>();
    return b && b->enabled() ? b : nullptr;
}

bool handles(const Object& o, PointerKind kind) {
    if (!o.activeInScene()) return false;
    if (auto* pe = o.get<PointerEvents>(); pe && pe->enabled() && pe->handles(kind)) return true;
    // A button that is not interactable is passed over, so the press can bubble on to a parent.
    if (auto* b = o.get<Button>(); b && b->enabled() && b->interactable &&
                                   (kind == PointerKind::Down || kind == PointerKind::Click || kind == PointerKind::Up))
        return true;
    if (auto* s = o.get<ScrollView>();
        s && s->enabled() && (kind == PointerKind::Drag || kind == PointerKind::BeginDrag || kind == PointerKind::EndDrag))
        return true;
    return false;
}

Object* bubble(Object* from, PointerKind kind) {
    for (Object* o = from; o; o = o->parent())
        if (handles(*o, kind)) return o;
    return nullptr;
}

void send(Object* o, PointerKind kind, const PointerData& d) {
    // The target may have been chosen at an earlier down and been hidden or destroyed since.
    if (!o || !o->activeInScene() || o->destroyed()) return;
    if (auto* pe = o->get<PointerEvents>(); pe && pe->enabled()) pe->fire(kind, d);
    if (auto* s = o->get<ScrollView>(); s && s->enabled() && kind == PointerKind::Drag) s->scrollBy(d.delta);
    if (auto* b = o->get<Button>(); b && b->enabled() && b->interactable) {
        if (kind == PointerKind::Down) {
            // Stored plus one because 0 means not pressed: pointer 0 gives 1.
            b->pressedBy = d.pointerId + 1;
            selected() = Ref<Object>(o);
        } else if (kind == PointerKind::Up) {
            b->pressedBy = 0;
        } else if (kind == PointerKind::Click) {
            // Run from a copy, since a listener that adds or clears listeners would invalidate a
            // loop over the live vector.
            auto listeners = b->onClick;
            for (auto& l : listeners) l();
        }
    }
}

ScrollView* scrollViewOf(Object* o) {
    if (!o || !o->activeInScene()) return nullptr;
    auto* s = o->get<ScrollView>();
    return s && s->enabled() ? s : nullptr;
}

}  // namespace

Ref<Object>& selected() {
    static Ref<Object> s;
    return s;
}

void resetPointers() { held().clear(); }

Object* raycast(World& world, Vec2 screen) {
    // Later canvases draw over earlier ones.
    auto canvases = world.findAll<Canvas>();
    for (int i = int(canvases.size()) - 1; i >= 0; --i)
        if (Object* h = hitTree(canvases[size_t(i)]->object(), screen)) return h;
    return nullptr;
}

void dispatchPointers(World& world) {
    for (const PointerEvent& e : world.input().events()) {
        PointerData d{e.id, e.position, {}, e.position};
        if (e.phase == PointerEvent::Down) {
            Held h;
            Object* hit = raycast(world, e.position);
            h.pressPos = h.lastPos = e.position;
            h.downTarget = Ref<Object>(bubble(hit, PointerKind::Down));
            h.clickTarget = Ref<Object>(bubble(hit, PointerKind::Click));
            h.dragTarget = Ref<Object>(bubble(hit, PointerKind::Drag));
            held()[e.id] = h;
            send(h.downTarget.get(), PointerKind::Down, d);
            continue;
        }
        auto it = held().find(e.id);
        // No entry means that no down was seen for this id or that resetPointers dropped it. Its
        // moves and up are then ignored.
        if (it == held().end()) continue;
        Held& h = it->second;
        d.pressPosition = h.pressPos;
        // Measured from this pointer's previous event, so it has to be read before lastPos moves
        // on: from (10, 10) to (10, 14) gives (0, 4).
        d.delta = e.position - h.lastPos;
        h.lastPos = e.position;
        if (e.phase == PointerEvent::Move) {
            if (Object* t = h.dragTarget.get()) {
                if (!h.dragging) {
                    // Set before sending, because a listener that clears the map would leave h
                    // dangling. The first move event starts the drag; there is no distance
                    // threshold.
                    h.dragging = true;
                    send(t, PointerKind::BeginDrag, d);
                }
                send(t, PointerKind::Drag, d);
            }
            continue;
        }
        // Up: release, then a click if it ends over the same handler.
        Held done = h;
        // Erased before the listeners run. The rest works from the copy, so a handler that calls
        // resetPointers does not disturb it.
        held().erase(it);
        send(done.downTarget.get(), PointerKind::Up, d);
        // The Up may have gone to another object, or been dropped because the button was hidden,
        // so the pressed look is cleared here directly.
        if (auto* b = done.clickTarget.get() ? done.clickTarget->get<Button>() : nullptr) b->pressedBy = 0;
        if (Object* c = done.clickTarget.get()) {
            Object* hitUp = raycast(world, e.position);
            // Compares handlers, not the objects hit: a press on a button's label and a release on
            // an icon inside the same button still click.
            if (bubble(hitUp, PointerKind::Click) == c) send(c, PointerKind::Click, d);
        }
        // A press that never moved was no drag.
        if (Object* t = done.dragTarget.get(); t && done.dragging) send(t, PointerKind::EndDrag, d);
    }
    // A wheel goes where a press at that point would go, up to the first
    // scroll view; a target with none above it swallows the turn.
    for (const WheelEvent& e : world.input().wheels()) {
        for (Object* o = raycast(world, e.position); o; o = o->parent())
            if (ScrollView* s = scrollViewOf(o)) {
                s->wheel(e.notches);
                break;
            }
    }
}

void dispatchBackKey(World& world) {
    Input& in = world.input();
    bool fresh = in.getKeyDown(Key::Escape);
    if (!fresh && !in.back()) return;
    BackKey* top = nullptr;
    auto canvases = world.findAll<Canvas>();
    for (int i = int(canvases.size()) - 1; i >= 0 && !top; --i) top = topBackKey(canvases[size_t(i)]->object());
    if (!top) return;
    // Taken before onBack runs, and for the repeats of a held key too. With no BackKey showing,
    // the return above leaves the press untaken.
    in.takeBack();
    if (fresh && top->onBack) {
        auto f = top->onBack;  // it may close its own screen
        f();
    }
}

}  // namespace eng::ui
