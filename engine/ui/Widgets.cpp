/*
 * Turns tagged text into coloured runs, scrolls a view's content within its bounds, and queues
 * immediate labels on the current World. Drags arrive in screen pixels and wheel turns in notches;
 * both become canvas units and meet in scrollCanvas, which moves and then clamps the content.
 * Parsing keeps no state between calls.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/World.h"

namespace eng {

std::vector<TextRun> parseRichText(const std::string& text, Color base) {
    std::vector<TextRun> runs;
    std::vector<Color> stack{base};
    std::string cur;
    auto flush = [&](bool lineBreak) {
        // A line break is pushed even with no text before it, so blank lines survive: "a\n\nb"
        // gives "a", an empty run and "b", the first two with lineBreak set.
        if (!cur.empty() || lineBreak) runs.push_back({cur, stack.back(), lineBreak});
        cur.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            flush(true);
            ++i;
            continue;
        }
        if (text.compare(i, 8, "<color=#") == 0) {
            size_t close = text.find('>', i);
            std::string hex = close == std::string::npos ? "" : text.substr(i + 8, close - i - 8);
            if (hex.size() == 6 || hex.size() == 8) {
                char* end = nullptr;
                unsigned long v = std::strtoul(hex.c_str(), &end, 16);
                if (end && *end == 0) {
                    flush(false);
                    // Eight digits carry alpha in the last byte: FF000080 splits into colour
                    // FF0000 and alpha 128/255, about 0.5.
                    Color c = hex.size() == 6 ? Color::hex(uint32_t(v)) : Color::hex(uint32_t(v >> 8), float(v & 255) / 255.f);
                    stack.push_back(c);
                    i = close + 1;
                    continue;
                }
            }
        }
        // The base colour is never popped, so stack.back() stays valid; a closing tag without an
        // opener falls through and is kept as text.
        if (text.compare(i, 8, "</color>") == 0 && stack.size() > 1) {
            flush(false);
            stack.pop_back();
            i += 8;
            continue;
        }
        cur += text[i++];
    }
    flush(false);
    return runs;
}

void ScrollView::scrollBy(Vec2 screenDelta) {
    auto* vrt = object().get<RectTransform>();
    if (!vrt) return;
    Vec2 s = vrt->lossyScale();
    // An axis scaled to zero gets no movement, which avoids dividing by zero.
    scrollCanvas({s.x != 0 ? screenDelta.x / s.x : 0, s.y != 0 ? screenDelta.y / s.y : 0});
}

// The content follows a finger, but a wheel turned up reveals what is above:
// the content moves the other way.
void ScrollView::wheel(Vec2 notches) { scrollCanvas({-notches.x * wheelStep, -notches.y * wheelStep}); }

void ScrollView::scrollCanvas(Vec2 canvasDelta) {
    Object* content = object().childAt(0);
    if (!content) return;
    auto* crt = content->get<RectTransform>();
    auto* vrt = object().get<RectTransform>();
    if (!crt || !vrt) return;
    Vec2 d{horizontal ? canvasDelta.x : 0, vertical ? canvasDelta.y : 0};
    crt->anchoredPosition += d;
    // Keep the content inside: it may move by at most its overhang.
    Vec2 cs = contentSize.x > 0 || contentSize.y > 0 ? contentSize : crt->size;
    // Content 900 high in a view 600 high may move from 0 to 300; content that fits has no
    // overhang and is pinned at 0.
    float overY = std::max(0.f, cs.y - vrt->size.y), overX = std::max(0.f, cs.x - vrt->size.x);
    if (vertical) crt->anchoredPosition.y = std::clamp(crt->anchoredPosition.y, 0.f, overY);
    if (horizontal) crt->anchoredPosition.x = std::clamp(crt->anchoredPosition.x, -overX, 0.f);
}

void Gui::label(float x, float y, float w, float h, const std::string& text, int size, Color color, Align align) {
    World::current().guiLabels().push_back({x, y, w, h, text, size, color.rgba8(), uint8_t(align)});
}

}  // namespace eng
