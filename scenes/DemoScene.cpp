// A scene for looking at the window backend: every widget kind, Korean text
// with a coloured run, a cooldown-style sweep, glowing sprites that move,
// sound on the buttons. Not part of the game.
#include <string>

#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {
namespace {

using namespace eng;

// Circles around a point, turning as it goes.
struct DemoOrbit : Behaviour<DemoOrbit> {
    // Set before the first update; centre is left at its default by buildDemo. Angles are in
    // degrees, speed and spin in degrees per second, and a negative speed reverses the orbit.
    Vec2 centre;
    float radius = 2, speed = 60, phase = 0, spin = 90;
    void onUpdate() override {
        phase += speed * Time::delta();
        // The position is worked out afresh from phase, so rounding never pulls the object off its
        // circle. With speed 50 and phase 120, one second later it stands at 170 degrees.
        transform().localPosition = centre + rotate({radius, 0}, phase);
        transform().localRotation += spin * Time::delta();
    }
};

// Runs a radial fill from empty to full every `period` seconds and shows the
// seconds left, as a skill button's cooldown does.
struct DemoSweep : Behaviour<DemoSweep> {
    // Must stay above zero, as the fill divides by it.
    float period = 3, t = 0;
    Ref<Text> label;
    void onUpdate() override {
        t += Time::delta();
        // Subtracting the period rather than resetting to 0 keeps the overshoot, so the cycle
        // holds its length: with period 3, a t of 3.01 goes on from 0.01.
        if (t > period) t -= period;
        // The fill starts at 1 and shrinks towards 0 as the time runs out: 1.5 s into a 3 s period
        // it is 0.5, and the label reads 1.5.
        if (auto* img = object().get<Image>()) img->fillAmount = 1 - t / period;
        // The label is optional; the square sweep in buildDemo runs without one.
        if (auto* l = label.get()) l->text = fmt::N1(double(period - t));
    }
};

// Counts clicks on its button and plays the selection sound.
struct DemoCounter : Behaviour<DemoCounter> {
    int clicks = 0;
    Ref<Text> label;
    Ref<AudioSource> sound;
    void onCreate() override {
        // The Button must already be on the object when this runs, or no listener is added. label
        // and sound are looked up at click time, so buildDemo can fill them in after adding the
        // component.
        if (auto* b = object().get<Button>()) b->addListener([this] {
            ++clicks;
            if (auto* l = label.get()) l->text = "눌림 <color=#FE8B00>" + std::to_string(clicks) + "</color>번";
            if (auto* s = sound.get()) s->play();
        });
    }
};

// Follows the pointer that drags it (each finger is its own pointer, so two
// handles can be dragged at once).
struct DemoDrag : Behaviour<DemoDrag> {
    void onCreate() override {
        // Reuses a PointerEvents that is already there, so handlers others have put on it keep
        // working.
        auto& pe = object().get<PointerEvents>() ? *object().get<PointerEvents>() : object().add<PointerEvents>();
        pe.add(PointerKind::Drag, [this](const PointerData& d) {
            // Moving by the pointer's delta instead of to its position keeps the grip point: a
            // knob taken near its rim does not jump to centre itself under the finger.
            if (auto* rt = object().get<RectTransform>()) rt->setPosition(rt->position() + d.delta);
        });
    }
};

// Starts and stops the lobby music.
struct DemoMusic : Behaviour<DemoMusic> {
    Ref<AudioSource> music;
    Ref<Text> label;
    void onCreate() override {
        if (auto* b = object().get<Button>()) b->addListener([this] {
            auto* m = music.get();
            if (!m) return;
            if (m->playing()) m->stop(); else m->play();
            // Asked after the toggle, so the caption follows the source's real state. It names
            // what the next press does: "끄기" (turn off) while playing, "켜기" (turn on) while
            // stopped.
            if (auto* l = label.get()) l->text = m->playing() ? "음악 끄기" : "음악 켜기";
        });
    }
};

// The immediate label: frame rate and held pointers.
struct DemoGui : Behaviour<DemoGui> {
    float smooth = 60;
    void onGui() override {
        // Unscaled time keeps the reading right when the game's time scale changes; the check
        // below skips a zero-length frame, which would divide by zero.
        float d = Time::unscaledDelta();
        // A running average that gives the newest frame a weight of 5%, so the number stays
        // readable: from 60, one frame of 1/30 s moves it to 57 + 1.5 = 58.5.
        if (d > 0) smooth = smooth * 0.95f + (1 / d) * 0.05f;
        std::string held;
        for (auto& [id, p] : World::current().input().heldPointers()) held += " #" + std::to_string(id);
        Gui::label(12, 8, 600, 40, fmt::F1(double(smooth)) + " FPS" + held, 26, Color::hex(0x9CFF9C));
    }
};

// pos is measured from the anchor point of the parent's rectangle, with y pointing up; the default
// anchor is the parent's centre.
Object& ui(World& w, const std::string& name, Object& parent, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f}) {
    auto& o = w.create(name, &parent);
    auto& rt = o.add<RectTransform>();
    rt.anchor = anchor;
    rt.anchoredPosition = pos;
    rt.size = size;
    return o;
}

// Has no anchor parameter, so the text hangs on the parent's centre; the title changes its anchor
// afterwards.
Text& label(World& w, const std::string& name, Object& parent, Vec2 pos, Vec2 size, const std::string& s,
            int px, Align align = Align::Center) {
    auto& t = ui(w, name, parent, pos, size).add<Text>();
    t.text = s;
    t.size = px;
    t.align = align;
    return t;
}

Image& image(Object& o, Shape shape, Color c) {
    auto& img = o.add<Image>();
    img.sprite.shape = shape;
    img.color = c;
    return img;
}

}  // namespace

// Fills the given world from back to front: camera, world sprites, then the canvas with its
// widgets, and last the immediate label. Components that act on other widgets get a Ref to them
// here. Button goes on before DemoCounter and DemoMusic because they look for it in onCreate.
void buildDemo(World& w) {
    auto& camObj = w.create("Main Camera");
    auto& cam = camObj.add<Camera>();
    cam.background = Color::hex(0x14202C);

    // World sprites: an arena floor, a hero, glowing orbs circling it.
    auto sprite = [&](const std::string& name, Shape s, Vec2 size, Color c, Vec2 pos, int order = 0) -> Object& {
        auto& o = w.create(name);
        o.transform.localPosition = pos;
        auto& sr = o.add<SpriteRenderer>();
        sr.sprite.shape = s;
        sr.sprite.size = size;
        sr.sprite.color = c;
        sr.sortingOrder = order;
        return o;
    };
    // Sorting orders from the back: floor -10, ring and outline -5, beam 1, orbs 2, hero 5, its
    // arrow 6.
    sprite("Floor", Shape::RoundRect, {16, 8.6f}, Color::hex(0x1F3346), {0, 0}, -10).get<SpriteRenderer>()->sprite.corner = 0.6f;
    sprite("Ring", Shape::Ring, {6, 6}, Color::hex(0x3A6D8C, 0.8f), {0, 0}, -5);
    sprite("Outline", Shape::CircleOutline, {7.4f, 7.4f}, Color::hex(0x5E9AC0), {0, 0}, -5);
    sprite("Hero", Shape::Circle, {1.2f, 1.2f}, Color::hex(0xF2D16B), {0, 0}, 5);
    sprite("HeroArrow", Shape::Arrow, {0.7f, 0.6f}, Color::hex(0x402A10), {0, 0.2f}, 6);
    // Two sets of three orbs, 120 degrees apart within a set. The inner set (radius 3) goes round
    // in 360 / 50 = 7.2 s; the outer one (3.7) turns the other way in about 10.3 s.
    const struct { Shape s; uint32_t c; float r, speed, phase; bool glow; } orbs[] = {
        {Shape::Circle, 0x4FC3FF, 3, 50, 0, true},      {Shape::Star, 0xFFE066, 3, 50, 120, true},
        {Shape::Diamond, 0xB07CFF, 3, 50, 240, false},   {Shape::Triangle, 0xFF6B6B, 3.7f, -35, 60, false},
        {Shape::Rect, 0x7CFFB0, 3.7f, -35, 180, false},  {Shape::Circle, 0xFF8A3D, 3.7f, -35, 300, true},
    };
    int i = 0;
    for (auto& d : orbs) {
        // The empty position is a placeholder: DemoOrbit places the orb from its phase on the
        // first update.
        auto& o = sprite("Orb" + std::to_string(i++), d.s, {0.7f, 0.7f}, Color::hex(d.c), {}, 2);
        o.get<SpriteRenderer>()->sprite.glow = d.glow;
        auto& orbit = o.add<DemoOrbit>();
        orbit.radius = d.r;
        orbit.speed = d.speed;
        orbit.phase = d.phase;
    }
    auto& beam = sprite("Beam", Shape::Beam, {4.5f, 0.18f}, Color::hex(0xFF3D7F, 0.9f), {0, 0}, 1);
    beam.get<SpriteRenderer>()->sprite.glow = true;
    auto& beamTurn = beam.add<DemoOrbit>();
    // With no radius and no speed the beam stays at the centre and just turns in place, one full
    // turn in 360 / 40 = 9 s.
    beamTurn.radius = 0;
    beamTurn.speed = 0;
    beamTurn.spin = 40;

    // The canvas: every widget kind.
    auto& canvas = w.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();

    auto& title = label(w, "Title", canvas, {0, -70}, {1400, 100},
                        "탈보 데모 — <color=#FE8B00>한글</color> 글자와 위젯", 64);
    // Moves the anchor from the centre to the middle of the top edge, which makes the -70 above
    // mean 70 units below that edge.
    title.object().get<RectTransform>()->anchor = {0.5f, 1};
    title.bold = true;
    title.outline = true;

    // Left panel: text alignment and a scroll view.
    auto& panel = ui(w, "Panel", canvas, {40, 0}, {520, 760}, {0, 0.5f});
    // With the pivot on the left edge, the x of 40 is the gap between the canvas edge and the
    // panel, whatever the panel's width.
    panel.get<RectTransform>()->pivot = {0, 0.5f};
    image(panel, Shape::RoundRect, Color::hex(0x0B1118, 0.85f)).sprite.corner = 24;
    label(w, "Left", panel, {0, 320}, {480, 60}, "왼쪽 정렬", 34, Align::Left);
    label(w, "Right", panel, {0, 260}, {480, 60}, "오른쪽 정렬", 34, Align::Right);
    auto& wrap = label(w, "Wrapped", panel, {0, 150}, {480, 150},
                       "긴 설명은 상자의 너비에서 줄이 바뀌고,\n줄바꿈 문자도 지킵니다. 공격력 <color=#FE8B00>1,250</color> 증가",
                       28, Align::TopLeft);
    wrap.color = Color::hex(0xD0D8E0);
    auto& view = ui(w, "ScrollView", panel, {0, -190}, {480, 320});
    image(view, Shape::Rect, Color::hex(0x1C2733));
    view.add<ScrollView>();
    // Ten rows at 90 units each make the 900; the view is 320 high, which leaves 580 to scroll.
    auto& content = ui(w, "Content", view, {0, 0}, {480, 900}, {0.5f, 1});
    // Anchor and pivot both at the top, so the list starts with its first row at the view's upper
    // edge.
    content.get<RectTransform>()->pivot = {0.5f, 1};
    for (int k = 0; k < 10; ++k) {
        // Row centres run from -45 to -855 in steps of 90; at 80 high, neighbours are 10 apart.
        auto& row = ui(w, "Row" + std::to_string(k), content, {0, -45.f - 90.f * float(k)}, {440, 80}, {0.5f, 1});
        image(row, Shape::RoundRect, Color::hex(k % 2 ? 0x2C3E50 : 0x34495E)).sprite.corner = 12;
        label(w, "Text", row, {0, 0}, {420, 80}, "아이템 " + std::to_string(k + 1) + " · 끌어서 넘기기", 30);
    }

    // Right side: buttons, a cooldown sweep, a draggable knob.
    auto& select = w.create("SelectSound");
    auto& sel = select.add<AudioSource>();
    sel.clip = "sounds/select.mp3";
    auto& musicObj = w.create("Music");
    auto& music = musicObj.add<AudioSource>();
    music.clip = "sounds/lobby.ogg";
    music.loop = true;
    music.volume = 0.8f;

    // The three buttons share the right-middle anchor and sit 140 apart (190, 50, -90), which
    // leaves 30 between them at 110 high.
    auto& button = ui(w, "Button", canvas, {-330, 190}, {380, 110}, {1, 0.5f});
    image(button, Shape::RoundRect, Color::hex(0x2E86DE)).sprite.corner = 30;
    button.add<Button>();
    auto& count = button.add<DemoCounter>();
    count.label = Ref<Text>(&label(w, "Label", button, {0, 0}, {360, 100}, "눌러 보세요", 40));
    count.sound = Ref<AudioSource>(&sel);

    auto& musicBtn = ui(w, "MusicButton", canvas, {-330, 50}, {380, 110}, {1, 0.5f});
    image(musicBtn, Shape::RoundRect, Color::hex(0x10AC84)).sprite.corner = 30;
    musicBtn.add<Button>();
    auto& mb = musicBtn.add<DemoMusic>();
    mb.music = Ref<AudioSource>(&music);
    // The starting caption offers to turn the music on, matching a source that has not been
    // started here.
    mb.label = Ref<Text>(&label(w, "Label", musicBtn, {0, 0}, {360, 100}, "음악 켜기", 40));

    auto& off = ui(w, "Disabled", canvas, {-330, -90}, {380, 110}, {1, 0.5f});
    image(off, Shape::RoundRect, Color::hex(0x576574)).sprite.corner = 30;
    off.add<Button>().interactable = false;
    label(w, "Label", off, {0, 0}, {360, 100}, "잠김", 40);

    auto& skill = ui(w, "Skill", canvas, {-420, -300}, {200, 200}, {1, 0.5f});
    image(skill, Shape::Circle, Color::hex(0x8E44AD));
    label(w, "Key", skill, {0, 0}, {200, 200}, "Q", 90).bold = true;
    auto& cool = ui(w, "Cool", skill, {0, 0}, {200, 200});
    auto& coolImg = image(cool, Shape::Circle, Color{0, 0, 0, 0.6f});
    coolImg.radialFill = true;
    // The shade covers the whole skill disc, so it must let touches through to what lies under it.
    coolImg.raycastTarget = false;
    auto& sweep = cool.add<DemoSweep>();
    // The disc's radius is 100, so -130 puts the seconds just below its rim. As a child of the
    // shade, the text moves with it.
    auto& sweepText = label(w, "Seconds", cool, {0, -130}, {200, 50}, "", 34);
    sweepText.color = Color::hex(0xFFD166);
    sweep.label = Ref<Text>(&sweepText);

    auto& box = ui(w, "SquareSweep", canvas, {-200, -300}, {150, 150}, {1, 0.5f});
    auto& boxImg = image(box, Shape::Rect, Color::hex(0xE17055));
    // The same radial fill on a rectangle, to show that the sweep is not tied to round shapes.
    boxImg.radialFill = true;
    box.add<DemoSweep>().period = 5;

    auto& knob = ui(w, "Knob", canvas, {0, -330}, {130, 130}, {0.5f, 0.5f});
    image(knob, Shape::Ring, Color::hex(0xFFFFFF, 0.9f)).sprite.thickness = 0.3f;
    knob.add<DemoDrag>();
    // A child of the knob, so the hint travels along when the knob is dragged.
    label(w, "Hint", knob, {0, -95}, {300, 40}, "끌어 보세요", 26);

    auto& gui = w.create("Gui");
    gui.add<DemoGui>();
}

}  // namespace talvo::scenes
