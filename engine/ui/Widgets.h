#pragma once
// UI widgets: text, image, button, pointer-event lists, scroll view, and the
// immediate label.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace eng {

enum class Align : uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A piece of text in one colour; `lineBreak` ends the line after it.
struct TextRun {
    std::string text;
    Color color;
    bool lineBreak = false;
};
// Splits "<color=#RRGGBB>..</color>" spans (nested spans restore the outer
// colour) and "\n" breaks into runs. Unknown tags are kept as text.
std::vector<TextRun> parseRichText(const std::string& text, Color base);

class Text final : public Behaviour<Text> {
public:
    std::string text;
    int size = 40;  // canvas units
    Color color;
    Align align = Align::Center;
    bool richText = true;
    bool bold = false;
    bool raycastTarget = false;
    bool outline = false;  // dark outline for text over the arena

    std::vector<TextRun> runs() const { return richText ? parseRichText(text, color) : std::vector<TextRun>{{text, color, false}}; }
};

class Image final : public Behaviour<Image> {
public:
    Sprite sprite{Shape::Rect, {1, 1}, {}};
    Color color;
    bool raycastTarget = true;
    // Radial fill: the share 0..1 drawn clockwise from the top.
    bool radialFill = false;
    float fillAmount = 1;

    void setAlpha(float a) { color.a = a; }
};

class Button final : public Behaviour<Button> {
public:
    std::vector<std::function<void()>> onClick;
    bool interactable = true;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    void addListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    // Set while a pointer holds it (for the pressed look).
    int pressedBy = 0;
};

struct PointerData {
    int pointerId = 0;
    Vec2 position;  // screen pixels, origin bottom-left
    Vec2 delta;
    Vec2 pressPosition;
    // The object whose PointerEvents fired: a binding made on a template
    // acts on whichever copy received the event.
    Object* target = nullptr;
};

enum class PointerKind : uint8_t { Down, Up, Click, BeginDrag, Drag, EndDrag };

class PointerEvents final : public Behaviour<PointerEvents> {
public:
    struct Entry {
        PointerKind kind;
        std::vector<std::function<void(const PointerData&)>> listeners;
    };
    std::vector<Entry> entries;

    void add(PointerKind kind, std::function<void(const PointerData&)> f) {
        entries.push_back({kind, {std::move(f)}});
    }
    bool handles(PointerKind kind) const {
        for (auto& e : entries)
            if (e.kind == kind) return true;
        return false;
    }
    void fire(PointerKind kind, const PointerData& d) {
        PointerData data = d;
        data.target = &object();
        auto copy = entries;  // a listener may add bindings
        for (auto& e : copy)
            if (e.kind == kind)
                for (auto& l : e.listeners) l(data);
    }
};

// Dragging moves the content (its first child) vertically and/or
// horizontally within its bounds. A wheel notch moves it `wheelStep` canvas
// units: turned away from the user it shows what lies above, turned right
// what lies to the right.
class ScrollView final : public Behaviour<ScrollView> {
public:
    bool vertical = true;
    bool horizontal = false;
    Vec2 contentSize;  // canvas units; 0 = the content's own size
    float wheelStep = 110;  // canvas units per notch: about one list row
    void scrollBy(Vec2 screenDelta);
    void scrollCanvas(Vec2 canvasDelta);
    void wheel(Vec2 notches);
};

// A screen that takes the back key (Escape, a phone's back button) while it
// is on screen: the topmost one gets each press before any onUpdate runs,
// and nothing under it sees that press, nor the key held after it, until the
// key is released. onBack runs for a new press; the repeats of a held key
// are taken and do nothing. With no onBack the screen just swallows it.
class BackKey final : public Behaviour<BackKey> {
public:
    std::function<void()> onBack;
};

// Immediate labels, only valid inside onGui.
struct Gui {
    // Rectangle in screen pixels with the origin at the top left. The text
    // is aligned in it and its whole line stays inside: a size whose line
    // is taller than the rectangle draws at the largest size that fits.
    static void label(float x, float y, float w, float h, const std::string& text, int size = 24,
                      Color color = {1, 1, 1, 1}, Align align = Align::TopLeft);
};

}  // namespace eng
