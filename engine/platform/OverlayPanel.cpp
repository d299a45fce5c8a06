/*
 * Builds a full-screen panel from ordinary UI objects and returns pointers to the parts a caller
 * fills in. The root holds Panel, which holds Title, Body and Close, and Close holds its Label.
 * Nothing here destroys the panel: a listener on the close button has to do that, and the back key
 * runs the same listeners.
 */
#include "engine/platform/OverlayPanel.h"

#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace eng {

namespace {
RectTransform& place(Object& o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto& rt = o.add<RectTransform>();
    rt.anchor = anchor;
    rt.anchoredPosition = pos;
    rt.size = size;
    return rt;
}
}  // namespace

OverlayPanel openOverlayPanel(World& world, const std::string& name, std::function<void()> onClose, bool closeShown) {
    OverlayPanel p;
    Object& root = world.create(name);
    root.add<RectTransform>();
    root.add<Canvas>();
    // A scene change does not remove the panel; it stays until its owner destroys it.
    root.keepAcrossScenes();
    p.root = &root;

    // Canvas units: 1080 high, as wide as the screen's aspect makes it.
    float width = Screen::height > 0 ? 1080.f * float(Screen::width) / float(Screen::height) : 1920.f;
    Object& panel = world.create("Panel", &root);
    // The width is worked out once, at opening: a 1280 by 720 screen gives 1080 * 1280 / 720 =
    // 1920 units.
    place(panel, {0.5f, 0.5f}, {0, 0}, {width, 1080});
    auto& shade = panel.add<Image>();
    shade.color = {0.05f, 0.05f, 0.08f, 0.94f};
    shade.raycastTarget = true;

    Object& title = world.create("Title", &panel);
    place(title, {0.5f, 1}, {0, -160}, {width, 160});
    p.title = &title.add<Text>();
    p.title->size = 110;
    p.title->bold = true;

    Object& body = world.create("Body", &panel);
    place(body, {0.5f, 0.5f}, {0, 20}, {width * 0.8f, 560});
    p.body = &body.add<Text>();
    p.body->size = 56;

    Object& close = world.create("Close", &panel);
    place(close, {0.5f, 0}, {0, 150}, {360, 130});
    auto& img = close.add<Image>();
    img.sprite = Sprite{Shape::RoundRect, {1, 1}, {}, 0.15f, 0.2f};
    img.color = {0.95f, 0.95f, 0.95f, 1};
    auto& button = close.add<Button>();
    if (onClose) button.addListener(std::move(onClose));
    Object& label = world.create("Label", &close);
    place(label, {0.5f, 0.5f}, {0, 0}, {360, 130});
    auto& t = label.add<Text>();
    t.text = "닫기";
    t.size = 60;
    t.color = {0.1f, 0.1f, 0.1f, 1};
    close.setActive(closeShown);
    p.close = &close;

    // The back key is the close button while that is shown; before, the
    // panel still takes it, so nothing underneath reacts.
    root.add<BackKey>().onBack = [ref = Ref<Object>(&close)] {
        Object* c = ref.get();
        // A hidden close button gives null here, so the key is taken and nothing happens.
        auto* b = c && c->activeInScene() ? c->get<Button>() : nullptr;
        if (!b || !b->interactable) return;
        // Copied first, since a listener may destroy the panel and with it the list being walked.
        auto listeners = b->onClick;
        for (auto& l : listeners) l();
    };
    return p;
}

}  // namespace eng
