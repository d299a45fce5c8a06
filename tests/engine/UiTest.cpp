// UI: pointer dispatch (topmost widget, hidden widgets, drags, several
// pointers, clicks), canvas scaling, scroll views, rich text, labels.
#include <gtest/gtest.h>

#include "Probes.h"

using namespace eng;
using probes::Journal;

namespace {

// Supplies the middle part of the journal entries that the tests compare as strings, so changing a
// word here breaks their expected lists. The final return covers a value outside the six cases.
const char* kindName(PointerKind k) {
    switch (k) {
        case PointerKind::Down: return "down";
        case PointerKind::Up: return "up";
        case PointerKind::Click: return "click";
        case PointerKind::BeginDrag: return "begin";
        case PointerKind::Drag: return "drag";
        case PointerKind::EndDrag: return "end";
    }
    return "?";
}

// The canvas is created with no parent object. TheTopmostScreenTakesTheBackKeyUntilItIsReleased
// calls this twice and relies on the later canvas lying above the earlier one.
Object& makeCanvas(Harness& h) {
    auto& c = h.world.create("Canvas");
    c.add<RectTransform>();
    c.add<Canvas>();
    return c;
}

// A widget centred at `at` (canvas units from the centre) listening to
// every pointer kind.
Object& widget(Harness& h, Object& parent, const char* name, Vec2 at, Vec2 size, Journal& j) {
    auto& o = h.world.create(name, &parent);
    auto& rt = o.add<RectTransform>();
    rt.anchoredPosition = at;
    rt.size = size;
    o.add<Image>();
    auto& pe = o.add<PointerEvents>();
    for (PointerKind k : {PointerKind::Down, PointerKind::Up, PointerKind::Click, PointerKind::BeginDrag,
                          PointerKind::Drag, PointerKind::EndDrag}) {
        std::string n = name;
        // The journal is held by reference, so it must be alive whenever events are dispatched,
        // while name and kind are copied per handler. Pointer 0 gets no suffix: a press on A logs
        // "A:down" from pointer 0 and "A:down#1" from pointer 1.
        pe.add(k, [&j, n, k](const PointerData& d) {
            j.push_back(n + ":" + kindName(k) + (d.pointerId ? "#" + std::to_string(d.pointerId) : ""));
        });
    }
    return o;
}

// Counts clicks through the caller's int, held by reference, instead of writing to a journal. The
// fixed 200 by 100 size is what the canvas scaling test multiplies by its scale factor.
Object& button(Harness& h, Object& parent, const char* name, Vec2 at, int& clicks) {
    auto& o = h.world.create(name, &parent);
    auto& rt = o.add<RectTransform>();
    rt.anchoredPosition = at;
    rt.size = {200, 100};
    o.add<Image>();
    o.add<Button>().addListener([&clicks] { ++clicks; });
    return o;
}

// Half of 1920 by 1080, in screen units. It is the middle of a canvas only while Screen has that
// size, so a test that changes Screen has to put it back.
constexpr Vec2 kCentre{960, 540};

}  // namespace

TEST(PointerDispatch, TheTopmostWidgetTakesThePointer) {
    Harness h;
    Journal j;
    auto& canvas = makeCanvas(h);
    auto& a = widget(h, canvas, "A", {0, 0}, {300, 300}, j);
    widget(h, canvas, "B", {0, 0}, {300, 300}, j);
    h.step();
    // The journal is checked right after tap() with no step() between, so tap() has to run the
    // dispatch itself. Tests that send down(), move() and up() separately call step() to have them
    // handled.
    h.tap(kCentre);
    EXPECT_EQ(j, (Journal{"B:down", "B:up", "B:click"})) << "the later sibling draws on top";
    j.clear();
    // Swaps the drawing order without touching position or size, so the changed result of the next
    // tap can come only from sibling order.
    a.transform.setAsLastSibling();
    h.tap(kCentre);
    EXPECT_EQ(j, (Journal{"A:down", "A:up", "A:click"}));
    j.clear();
    widget(h, a, "AChild", {0, 0}, {50, 50}, j);
    h.tap(kCentre);
    EXPECT_EQ(j, (Journal{"AChild:down", "AChild:up", "AChild:click"})) << "children draw over their parent";
    j.clear();
    // AChild reaches 25 units from the centre and A reaches 150, so an offset of 100 misses the
    // child and still hits its parent.
    h.tap(kCentre + Vec2{100, 0});  // off the child, on A
    EXPECT_EQ(j, (Journal{"A:down", "A:up", "A:click"}));
}

TEST(PointerDispatch, HiddenWidgetsAreSkipped) {
    // The first four ways of hiding let the press through to the widget below. HandlerDisabled is
    // the exception, because the image stays visible and can still be hit.
    enum Hide { Inactive, ParentInactive, ImageDisabled, NotATarget, HandlerDisabled };
    struct Case {
        Hide hide;
        const char* name;
    };
    const Case cases[] = {{Inactive, "object inactive"},
                          {ParentInactive, "parent inactive"},
                          {ImageDisabled, "image disabled"},
                          {NotATarget, "image not a raycast target"},
                          {HandlerDisabled, "handler disabled"}};
    for (const Case& c : cases) {
        Harness h;
        Journal j;
        auto& canvas = makeCanvas(h);
        widget(h, canvas, "Below", {0, 0}, {400, 400}, j);
        auto& panel = h.world.create("Panel", &canvas);
        panel.add<RectTransform>();
        auto& top = widget(h, panel, "Top", {0, 0}, {400, 400}, j);
        switch (c.hide) {
            case Inactive: top.setActive(false); break;
            case ParentInactive: panel.setActive(false); break;
            case ImageDisabled: top.get<Image>()->setEnabled(false); break;
            case NotATarget: top.get<Image>()->raycastTarget = false; break;
            case HandlerDisabled: top.get<PointerEvents>()->setEnabled(false); break;
        }
        // The widget is hidden before the first frame runs, so no frame has seen it in its visible
        // state.
        h.step();
        h.down(kCentre);
        h.step();
        // Top's image is still what the press hits, and neither Panel nor Canvas above it has a
        // handler, so nothing is logged. Below is a sibling of Panel, not a parent of Top, and
        // bubbling does not reach it.
        if (c.hide == HandlerDisabled)
            EXPECT_TRUE(j.empty()) << "a visible widget without a live handler still blocks what lies below";
        else
            EXPECT_EQ(j, (Journal{"Below:down"})) << c.name;
    }
}

TEST(PointerDispatch, EventsBubbleToTheNearestHandlingParent) {
    Harness h;
    auto& canvas = makeCanvas(h);
    int clicks = 0;
    auto& b = button(h, canvas, "Play", {0, 0}, clicks);
    auto& label = h.world.create("Label", &b);
    // The label lies inside the 200 by 100 button and is drawn over it, so the tap at the centre
    // hits the label's image first. The click can count only if the event climbs to the button.
    label.add<RectTransform>().size = {150, 50};
    label.add<Image>();  // an icon on the button, no handler of its own
    h.step();
    h.tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST(PointerDispatch, ADragStaysWithTheWidgetThatTookThePointerDown) {
    Harness h;
    Journal j;
    auto& canvas = makeCanvas(h);
    auto& stick = widget(h, canvas, "Stick", {-600, 0}, {300, 300}, j);
    widget(h, canvas, "Other", {300, 0}, {300, 300}, j);
    Vec2 total;
    // A second Drag listener beside the journalling one from widget(); both run for each drag
    // event.
    stick.get<PointerEvents>()->add(PointerKind::Drag, [&](const PointerData& d) { total += d.delta; });
    h.step();
    Vec2 start = Harness::centerOf(&stick);
    h.down(start);
    h.step();
    h.move(start + Vec2{100, 0});
    h.step();
    h.move(Harness::centerOf(h.world.findObject("Canvas/Other")));  // far over another widget
    h.step();
    h.up(Harness::centerOf(h.world.findObject("Canvas/Other")));
    h.step();
    // The first move yields begin and drag in the same frame, the second only a drag. Up comes
    // before end, there is no click, and Other logs nothing although the pointer was released over
    // it.
    EXPECT_EQ(j, (Journal{"Stick:down", "Stick:begin", "Stick:drag", "Stick:drag", "Stick:up", "Stick:end"}));
    // Stick's centre is at screen x 960 - 600 = 360 and Other's at 960 + 300 = 1260. The two moves
    // give deltas of 100 and 800, so no part of the way is lost or counted twice.
    EXPECT_NEAR(total.x, 900, 1e-3);
    EXPECT_NEAR(total.y, 0, 1e-3);
}

TEST(PointerDispatch, TwoPointersAtOnce) {
    Harness h;
    Journal j;
    auto& canvas = makeCanvas(h);
    auto& stick = widget(h, canvas, "Stick", {-600, -200}, {300, 300}, j);
    int clicks = 0;
    auto& fire = button(h, canvas, "Fire", {600, -200}, clicks);
    h.step();
    Vec2 s = Harness::centerOf(&stick), f = Harness::centerOf(&fire);
    h.down(s, 0);
    h.step();
    // While the first finger keeps steering, a second one taps the button.
    h.move(s + Vec2{30, 0}, 0);
    // The move of pointer 0 and the press of pointer 1 are handled in the same frame, so state
    // such as the pressed widget has to be kept per pointer.
    h.down(f, 1);
    h.step();
    h.move(s + Vec2{60, 0}, 0);
    h.up(f, 1);
    h.step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(j, (Journal{"Stick:down", "Stick:begin", "Stick:drag", "Stick:drag"}))
        << "the second finger's up does not end the first finger's drag";
    h.up(s + Vec2{60, 0}, 0);
    h.step();
    // Up is logged before end, so checking the last entry is enough to show that the drag finished
    // with its own pointer.
    EXPECT_EQ(j.back(), "Stick:end");
    EXPECT_EQ(clicks, 1);
}

TEST(PointerDispatch, AClickNeedsDownAndUpOnTheSameButton) {
    struct Case {
        const char* downOn;
        const char* upOn;
        int clicksA, clicksB;
    };
    const Case cases[] = {
        {"A", "A", 1, 0}, {"A", "B", 0, 0}, {"A", "-", 0, 0}, {"-", "A", 0, 0}, {"B", "B", 0, 1},
    };
    // A new Harness and new counters for each row keep clicks and pressed state from one case out
    // of the next.
    for (const Case& c : cases) {
        Harness h;
        auto& canvas = makeCanvas(h);
        int ca = 0, cb = 0;
        auto& a = button(h, canvas, "A", {-300, 0}, ca);
        auto& b = button(h, canvas, "B", {300, 0}, cb);
        h.step();
        auto where = [&](const char* n) {
            // Only the first character is looked at; "-" means a spot on neither button. A spans x
            // 560 to 760 and y 490 to 590 on screen, and B lies further right, so {50, 50} misses
            // both.
            return *n == 'A' ? Harness::centerOf(&a) : *n == 'B' ? Harness::centerOf(&b) : Vec2{50, 50};
        };
        h.down(where(c.downOn));
        h.step();
        h.move(where(c.upOn));
        h.step();
        h.up(where(c.upOn));
        h.step();
        EXPECT_EQ(ca, c.clicksA) << "down on " << c.downOn << ", up on " << c.upOn;
        EXPECT_EQ(cb, c.clicksB) << "down on " << c.downOn << ", up on " << c.upOn;
    }
}

TEST(PointerDispatch, DownAndUpInOneFrameIsAClickAndAPressSelects) {
    Harness h;
    auto& canvas = makeCanvas(h);
    int clicks = 0, other = 0;
    auto& a = button(h, canvas, "A", {-300, 0}, clicks);
    auto& b = button(h, canvas, "B", {300, 0}, other);
    h.step();
    h.down(Harness::centerOf(&b));
    // No step() between down and up: both wait for the same frame, and the press must not be lost
    // because the pointer is already up when the frame runs.
    h.up(Harness::centerOf(&b));
    h.step();
    EXPECT_EQ(other, 1);
    // The selection outlasts the release. It stays on B until the press on A moves it.
    EXPECT_EQ(ui::selected().get(), &b);
    h.down(Harness::centerOf(&a));
    h.step();
    EXPECT_EQ(ui::selected().get(), &a) << "the press alone selects";
    EXPECT_EQ(clicks, 0);
    h.up(Harness::centerOf(&a));
    h.step();
    EXPECT_EQ(clicks, 1);
}

TEST(PointerDispatch, ANonInteractableButtonIgnoresTaps) {
    Harness h;
    auto& canvas = makeCanvas(h);
    int clicks = 0;
    auto& b = button(h, canvas, "B", {0, 0}, clicks);
    b.get<Button>()->interactable = false;
    h.step();
    h.tap(kCentre);
    // Interactable is switched back on so that the second tap tests the disabled component alone.
    // The one check at the end covers both taps.
    b.get<Button>()->interactable = true;
    b.get<Button>()->setEnabled(false);
    h.tap(kCentre);
    EXPECT_EQ(clicks, 0);
}

TEST(PointerDispatch, AListenerMayDestroyItsWidget) {
    Harness h;
    auto& canvas = makeCanvas(h);
    auto& close = h.world.create("Close", &canvas);
    close.add<RectTransform>().size = {200, 200};
    close.add<Image>();
    // The listener captures this reference and destroys the object while that object's own button
    // is still calling it. The Ref turns empty once the object is gone, which is what the check
    // after the tap reads.
    Ref<Object> ref = &close;
    close.add<Button>().addListener([&] { h.world.destroy(ref.get()); });
    h.step();
    h.tap(kCentre);
    EXPECT_FALSE(ref);
    // There is no expectation here: the tap has to get through dispatch without reaching the
    // destroyed button.
    h.tap(kCentre);  // nothing there now
}

// ------------------------------------------------------------------- layout

// The back key goes to the topmost screen that takes it, before any
// onUpdate; nobody under it sees the press, nor the key held after it.
TEST(BackKeyDispatch, TheTopmostScreenTakesTheBackKeyUntilItIsReleased) {
    Harness h;
    Journal j;
    auto& low = makeCanvas(h);
    auto& high = makeCanvas(h);
    auto screen = [&](Object& parent, const char* name) -> Object& {
        auto& o = h.world.create(name, &parent);
        o.add<BackKey>().onBack = [&j, n = std::string(name)] { j.push_back(n); };
        return o;
    };
    screen(low, "Lobby");
    auto& top = screen(high, "Board");
    auto& hidden = screen(high, "Hidden");  // later in the tree, but not on screen
    hidden.setActive(false);
    // Sits on an object outside both canvases, so switching screens off does not stop its updates.
    // It looks at the back press, the held key and the key-down edge, and logs "update" if the
    // press leaks through any of them.
    struct Reader : Behaviour<Reader> {
        Journal* j = nullptr;
        void onUpdate() override {
            auto& in = object().world().input();
            if (in.back() || in.getKey(Key::Escape) || in.getKeyDown(Key::Escape)) j->push_back("update");
        }
    };
    h.world.create("Reader").add<Reader>().j = &j;
    h.step();

    // Sends the key and the back signal together, since the reader watches both. Escape stays down
    // afterwards, so keyUp() must come before the next press() for it to count as a new one.
    auto press = [&] {
        h.input().keyDown(Key::Escape);
        h.input().backPressed();
        h.step();
    };
    press();
    EXPECT_EQ(j, (Journal{"Board"}));
    h.input().backPressed();  // a repeat: taken, no second call
    // Three frames with Escape still held: an "update" entry here would mean that the held key had
    // become visible to components again.
    h.step(3);
    EXPECT_EQ(j, (Journal{"Board"}));
    h.input().keyUp(Key::Escape);
    // With Board off and Hidden never on, the upper canvas has no active screen left, so the press
    // falls to Lobby on the lower one.
    top.setActive(false);
    press();
    EXPECT_EQ(j, (Journal{"Board", "Lobby"}));

    // With no screen on top the press reaches the components.
    low.setActive(false);
    h.input().keyUp(Key::Escape);
    press();
    EXPECT_EQ(j, (Journal{"Board", "Lobby", "update"}));
}

TEST(CanvasLayout, TheCanvasScalesItsTreeToTheScreenHeight) {
    Harness h;
    Screen::width = 1280;
    Screen::height = 720;
    auto& canvas = makeCanvas(h);
    int clicks = 0;
    auto& b = button(h, canvas, "B", {300, -150}, clicks);
    auto& corner = h.world.create("Corner", &canvas);
    auto& crt = corner.add<RectTransform>();
    // Anchor and pivot both at {1, 1} pin the rectangle's far corner to the canvas's far corner,
    // so x + w and y + h must equal the screen size at any scale.
    crt.anchor = {1, 1};
    crt.pivot = {1, 1};
    crt.size = {100, 100};
    // Read before the first step(), so the rectangle must be right without a frame having run.
    Rect r = b.get<RectTransform>()->screenRect();
    // The factor is 2/3: the button measures about 133 by 67 on screen, and its centre is at 640 +
    // 200 = 840 and 360 - 100 = 260.
    const float k = 720.f / 1080.f;
    EXPECT_NEAR(r.w, 200 * k, 1e-3);
    EXPECT_NEAR(r.h, 100 * k, 1e-3);
    EXPECT_NEAR(r.center().x, 640 + 300 * k, 1e-3);
    EXPECT_NEAR(r.center().y, 360 - 150 * k, 1e-3);
    Rect c = crt.screenRect();
    EXPECT_NEAR(c.x + c.w, 1280, 1e-3);
    EXPECT_NEAR(c.y + c.h, 720, 1e-3);
    h.step();
    h.tap(r.center());
    EXPECT_EQ(clicks, 1);
    // setPosition() takes screen coordinates, not canvas units. Reading the same values back shows
    // that the scale is undone on the way in and applied on the way out.
    crt.setPosition({640, 360});
    EXPECT_NEAR(crt.position().x, 640, 1e-3);
    EXPECT_NEAR(crt.position().y, 360, 1e-3);
    // Puts back the size that kCentre assumes. The EXPECT checks above carry on after a failure,
    // so this is still reached; an ASSERT there could return first and leave the smaller screen to
    // later tests.
    Screen::width = 1920;
    Screen::height = 1080;
}

TEST(ScrollViewTest, DraggingScrollsTheContentWithinItsBounds) {
    Harness h;
    auto& canvas = makeCanvas(h);
    auto& view = h.world.create("View", &canvas);
    view.add<RectTransform>().size = {400, 300};
    view.add<Image>();
    view.add<ScrollView>();
    auto& content = h.world.create("Content", &view);
    auto& crt = content.add<RectTransform>();
    // The content is 1000 high in a view of 300, so it can travel from 0 to 700. It is tied to the
    // view only by being its child.
    crt.size = {400, 1000};
    h.step();
    h.down(kCentre);
    h.step();
    h.move(kCentre + Vec2{40, 200});
    h.step();
    // The full 200 of the move counts, with no drag threshold taken off.
    EXPECT_FLOAT_EQ(crt.anchoredPosition.y, 200);
    EXPECT_FLOAT_EQ(crt.anchoredPosition.x, 0) << "a vertical view does not move sideways";
    // Moves are absolute screen points: this one asks for an offset of 2000 from the press and is
    // cut to 700, and the next asks for -3000 and is cut to 0.
    h.move(kCentre + Vec2{0, 2000});
    h.step();
    EXPECT_FLOAT_EQ(crt.anchoredPosition.y, 700) << "at most the overhang";
    h.move(kCentre + Vec2{0, -3000});
    h.step();
    EXPECT_FLOAT_EQ(crt.anchoredPosition.y, 0);
    h.up(kCentre);
    h.step();
}

// Hit like a press: the view under the pointer moves by its step per notch,
// a widget drawn over it or a disabled view takes the turn, and nothing else.
TEST(ScrollViewTest, TheWheelMovesTheViewUnderThePointerByItsStep) {
    Harness h;
    auto& canvas = makeCanvas(h);
    auto& view = h.world.create("View", &canvas);
    view.add<RectTransform>().size = {400, 300};
    view.add<Image>();
    auto& sv = view.add<ScrollView>();
    // With both axes on, the 1000 by 1000 content may move from -600 to 0 in x and from 0 to 700
    // in y.
    sv.horizontal = true;
    auto& content = h.world.create("Content", &view);
    auto& crt = content.add<RectTransform>();
    crt.size = {1000, 1000};
    // A panel over the view's right half.
    auto& cover = h.world.create("Cover", &canvas);
    cover.add<RectTransform>().anchoredPosition = {150, 0};
    cover.get<RectTransform>()->size = {100, 300};
    cover.add<Image>();
    h.step();
    // The cover is 100 wide around x 150, so -100 is clear of it and 150 is its middle. The view
    // reaches 150 from the centre vertically, so 400 is off it.
    const Vec2 left = kCentre + Vec2{-100, 0}, covered = kCentre + Vec2{150, 0}, outside = kCentre + Vec2{0, 400};
    // The rows run in order on one view, each starting where the last one ended, so they cannot be
    // reordered. Each notch subtracts a step: y goes 0, 2, 1 steps, x then goes to -1, and half a
    // notch brings y to 1.5. The 20-notch turns reach the limits only if wheelStep is at least 35,
    // as 20 * 35 = 700.
    struct Case {
        const char* what;
        Vec2 at, notches;
        Vec2 want;  // the content's position after the turn
    } cases[] = {
        {"towards the user shows what is below", left, {0, -2}, {0, 2 * sv.wheelStep}},
        {"away from the user goes back up", left, {0, 1}, {0, sv.wheelStep}},
        {"a turn right shows what lies to the right", left, {1, 0}, {-sv.wheelStep, sv.wheelStep}},
        {"a fraction of a notch from a touchpad", left, {0, -0.5f}, {-sv.wheelStep, 1.5f * sv.wheelStep}},
        {"clamped at the overhang", left, {20, -20}, {-600, 700}},
        {"the covering panel takes it", covered, {-20, 20}, {-600, 700}},
        {"off the view nothing moves", outside, {-20, 20}, {-600, 700}},
        {"back to the start, clamped", left, {-20, 20}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.wheel(c.at, c.notches);
        h.step();
        EXPECT_FLOAT_EQ(crt.anchoredPosition.x, c.want.x);
        EXPECT_FLOAT_EQ(crt.anchoredPosition.y, c.want.y);
    }
    sv.setEnabled(false);
    // The content is at y 0, where this direction would move it by one step. The opposite turn
    // would be clamped to 0 anyway and prove nothing.
    h.wheel(left, {0, -1});
    h.step();
    EXPECT_FLOAT_EQ(crt.anchoredPosition.y, 0) << "a disabled view does not scroll";
}

// ---------------------------------------------------------------- rich text

TEST(RichText, SpansAndBreaksBecomeRuns) {
    const Color base{1, 1, 1, 1};
    const Color orange = Color::hex(0xFE8B00);
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // A break is a flag on the run that ends the line, so "\n" alone gives one empty run and no
    // second one after it. Colours nest: closing the inner tag returns to the outer colour, and a
    // colour also carries across a break. A tag whose colour cannot be read stays as plain text
    // together with its closing tag.
    const Case cases[] = {
        {"plain", {{"plain", base, false}}},
        {"Deals <color=#FE8B00>120</color> damage",
         {{"Deals ", base, false}, {"120", orange, false}, {" damage", base, false}}},
        {"a\nb", {{"a", base, true}, {"b", base, false}}},
        {"<color=#FF0000>x<color=#00FF00>y</color>z</color>",
         {{"x", Color::hex(0xFF0000), false}, {"y", Color::hex(0x00FF00), false}, {"z", Color::hex(0xFF0000), false}}},
        {"<color=#FE8B00>1\n2</color>", {{"1", orange, true}, {"2", orange, false}}},
        {"<color=#zz>bad</color>", {{"<color=#zz>bad</color>", base, false}}},
        {"\n", {{"", base, true}}},
    };
    for (const Case& c : cases) {
        auto runs = parseRichText(c.text, base);
        // Has to be an ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text;
            EXPECT_EQ(runs[i].color, c.runs[i].color) << c.text;
            EXPECT_EQ(runs[i].lineBreak, c.runs[i].lineBreak) << c.text;
        }
    }
    Text t;
    t.text = "<color=#FE8B00>7</color>";
    t.richText = false;
    EXPECT_EQ(t.runs().size(), 1u) << "rich text can be turned off";
}

TEST(GuiLabels, AreGatheredEachFrameFromOnGui) {
    Harness h;
    struct Fps : Behaviour<Fps> {
        bool show = true;
        void onGui() override {
            if (show) Gui::label(10, 10, 300, 40, "16.7ms", 30);
        }
    };
    auto& f = h.world.create("Fps").add<Fps>();
    h.step();
    // Stops the test if no label was gathered, since the next lines read element 0.
    ASSERT_EQ(h.world.guiLabels().size(), 1u);
    EXPECT_EQ(h.world.guiLabels()[0].text, "16.7ms");
    EXPECT_EQ(h.world.guiLabels()[0].size, 30);
    // The component stays alive and only stops drawing, so the list becomes empty only if the
    // labels of the previous frame are dropped.
    f.show = false;
    h.step();
    EXPECT_TRUE(h.world.guiLabels().empty());
}
