/*
 * Draws the lobby's controls and pictures entirely from coloured shapes and text, with no image
 * files. The plain builders stack on one another: a bare rectangle gains an image, then tap
 * blocking, then a click handler. The pictures work in fractions of a size s, which a small helper
 * turns into real units, so one drawing serves a tiny icon and a large card alike. Nothing is kept
 * between calls except a constant colour table; the results live in the world under the given
 * parent. Creation order matters throughout, since later siblings are meant to cover earlier ones.
 */
#include "scenes/LobbyArt.h"

#include <algorithm>

#include "scenes/Artwork.h"

namespace talvo::scenes::art {

using eng::Color;
using eng::Object;
using eng::Shape;
using eng::Vec2;
using eng::World;

// Every object made here starts from this call. Only position and size are set, so pos counts from
// whatever anchor and pivot a new RectTransform has.
Object& box(World& w, const std::string& name, Object* parent, Vec2 pos, Vec2 size) {
    auto& o = w.create(name, parent);
    auto& rt = o.add<eng::RectTransform>();
    rt.anchoredPosition = pos;
    rt.size = size;
    return o;
}

// Taps are switched off by default because most shapes are decoration lying on top of something
// clickable. A builder that needs taps turns raycastTarget back on afterwards, as panel and
// closeButton do.
Object& shape(World& w, const std::string& name, Object* parent, Vec2 pos, Vec2 size, Shape s, Color c, float corner) {
    auto& o = box(w, name, parent, pos, size);
    auto& img = o.add<eng::Image>();
    img.sprite.shape = s;
    img.sprite.corner = corner;
    img.color = c;
    img.raycastTarget = false;
    return o;
}

// The image can be fetched without a null check because shape has just added it.
Object& panel(World& w, const std::string& name, Object* parent, Vec2 pos, Vec2 size, Color c, float corner) {
    auto& o = shape(w, name, parent, pos, size, Shape::RoundRect, c, corner);
    o.get<eng::Image>()->raycastTarget = true;  // panels keep taps from what lies below
    return o;
}

// Returns the Text, not the Object as its neighbours do, so a caller can keep it and change the
// string later.
eng::Text& label(World& w, const std::string& name, Object* parent, Vec2 pos, Vec2 size, const std::string& text,
                 int fontSize, Color c, eng::Align align, bool bold) {
    auto& o = box(w, name, parent, pos, size);
    auto& t = o.add<eng::Text>();
    t.text = text;
    t.size = fontSize;
    t.color = c;
    t.align = align;
    t.bold = bold;
    return t;
}

// Built on panel because a button must receive taps. The corner follows the shorter side, so a 300
// by 128 button gets 128 * 0.28 = 35.84 whichever way it is turned. An empty caption creates no
// "Text" child, which leaves the face free for a picture.
Object& button(World& w, const std::string& name, Object* parent, Vec2 pos, Vec2 size, Color c,
               const std::string& caption, int fontSize, std::function<void()> onClick) {
    auto& o = panel(w, name, parent, pos, size, c, std::min(size.x, size.y) * 0.28f);
    auto& b = o.add<eng::Button>();
    // Calling an empty std::function throws, so a button without an action registers no listener.
    if (onClick) b.addListener(std::move(onClick));
    if (!caption.empty()) label(w, "Text", &o, {0, 0}, size, caption, fontSize, color::kText, eng::Align::Center, true);
    return o;
}

Object& closeButton(World& w, Object* parent, Vec2 pos, std::function<void()> onClick) {
    // A finger-sized touch area around the drawn disc.
    auto& o = shape(w, "CloseButton", parent, pos, {128, 128}, Shape::Circle, Color(0, 0, 0, 0));
    // The outer circle is fully transparent but is the one part that takes taps; the disc and bars
    // keep theirs off. With 128 around 92, a touch may miss the drawn disc by 18 units and still
    // count.
    o.get<eng::Image>()->raycastTarget = true;
    o.add<eng::Button>().addListener(std::move(onClick));
    auto& disc = shape(w, "Disc", &o, {0, 0}, {92, 92}, Shape::Circle, color::kRed);
    auto& a = shape(w, "Bar0", &disc, {0, 0}, {50, 10}, Shape::RoundRect, color::kText, 4);
    // Two equal bars turned 45 degrees opposite ways make the X.
    a.transform.localRotation = 45;
    auto& b = shape(w, "Bar1", &disc, {0, 0}, {50, 10}, Shape::RoundRect, color::kText, 4);
    b.transform.localRotation = -45;
    return o;
}

// All parts are fractions of the diameter d: at d = 100 the face is 78 wide, which leaves a darker
// rim of 11 all round.
Object& coin(World& w, Object* parent, Vec2 pos, float d) {
    auto& o = shape(w, "Coin", parent, pos, {d, d}, Shape::Circle, Color::hex(0xE0A21E));
    shape(w, "Face", &o, {0, 0}, {d * 0.78f, d * 0.78f}, Shape::Circle, color::kGold);
    shape(w, "Mark", &o, {0, 0}, {d * 0.3f, d * 0.42f}, Shape::Diamond, Color::hex(0xFFF1B8));
    return o;
}

namespace {

// A part of a picture, in units of the picture's size.
Object& part(World& w, Object& parent, float s, Vec2 pos, Vec2 size, Shape sh, Color c, float rot = 0,
             float corner = 0.1f) {
    // Position, size and corner all scale by s, while the rotation stays in degrees. At s = 200 a
    // part at {0.04, 0.26} lands at {8, 52}. The origin is the picture's centre, y points up, and
    // a negative angle leans the part to the right.
    auto& o = shape(w, "Part", &parent, pos * s, size * s, sh, c, corner * s);
    o.transform.localRotation = rot;
    return o;
}

// A round backdrop shared by the item and skill pictures.
void backdrop(World& w, Object& p, float s, Color c) {
    // The discs overlap, so the middle looks denser than the rim: 0.28 alpha outside, and about
    // 0.44 where both are blended.
    part(w, p, s, {0, 0}, {1, 1}, Shape::Circle, c.withAlpha(0.28f));
    part(w, p, s, {0, 0}, {0.82f, 0.82f}, Shape::Circle, c.withAlpha(0.22f));
}

}  // namespace

// Adds the parts straight to p and removes nothing, so a second call on the same p stacks another
// picture on the first. An unknown item draws nothing, not even the backdrop.
void itemPicture(World& w, Object& p, int item, float s) {
    switch (item) {
        case 0: {  // boots: speed lines and a winged boot
            backdrop(w, p, s, Color::hex(0x4FB3FF));
            // The lines sit at heights 0.12, -0.02 and -0.16.
            for (int i = 0; i < 3; ++i)
                part(w, p, s, {-0.3f, 0.12f - 0.14f * float(i)}, {0.26f, 0.045f}, Shape::RoundRect,
                     Color::hex(0xBFE6FF, 0.8f), 0, 0.02f);
            part(w, p, s, {0.04f, 0.08f}, {0.22f, 0.42f}, Shape::RoundRect, Color::hex(0x9A5B2E), 0, 0.05f);
            part(w, p, s, {0.12f, -0.16f}, {0.42f, 0.16f}, Shape::RoundRect, Color::hex(0x9A5B2E), 0, 0.07f);
            part(w, p, s, {0.04f, 0.26f}, {0.26f, 0.07f}, Shape::RoundRect, color::kGold, 0, 0.03f);
            part(w, p, s, {-0.13f, 0.2f}, {0.1f, 0.26f}, Shape::Diamond, Color::hex(0xEAF6FF), 55);
            part(w, p, s, {-0.11f, 0.08f}, {0.08f, 0.2f}, Shape::Diamond, Color::hex(0xEAF6FF), 70);
            break;
        }
        case 1: {  // frozen gauntlet: a crystal in its field
            backdrop(w, p, s, Color::hex(0x6FD6FF));
            // part has no thickness argument, so it is set on the finished image. Unlike the
            // corner, it is not multiplied by s.
            part(w, p, s, {0, 0}, {0.86f, 0.86f}, Shape::Ring, Color::hex(0xA8ECFF, 0.7f)).get<eng::Image>()->sprite.thickness = 0.08f;
            part(w, p, s, {0, 0}, {0.42f, 0.62f}, Shape::Diamond, Color::hex(0x7FD8FF));
            part(w, p, s, {0, 0.04f}, {0.2f, 0.34f}, Shape::Diamond, Color::hex(0xEFFBFF));
            part(w, p, s, {-0.26f, -0.18f}, {0.14f, 0.2f}, Shape::Diamond, Color::hex(0xBFEFFF));
            part(w, p, s, {0.26f, -0.18f}, {0.14f, 0.2f}, Shape::Diamond, Color::hex(0xBFEFFF));
            break;
        }
        case 2: {  // trinity: three gems on a golden triangle
            backdrop(w, p, s, color::kGold);
            part(w, p, s, {0, -0.02f}, {0.64f, 0.56f}, Shape::Triangle, Color::hex(0xD9A520));
            part(w, p, s, {0, -0.04f}, {0.36f, 0.3f}, Shape::Triangle, Color::hex(0x7A4E10));
            part(w, p, s, {0, 0.27f}, {0.2f, 0.2f}, Shape::Circle, Color::hex(0xFF5A6E));
            part(w, p, s, {-0.3f, -0.28f}, {0.2f, 0.2f}, Shape::Circle, Color::hex(0x5AB8FF));
            part(w, p, s, {0.3f, -0.28f}, {0.2f, 0.2f}, Shape::Circle, Color::hex(0x7CE38B));
            break;
        }
        case 3: {  // arrow damage: a violet star with a bolt through it
            backdrop(w, p, s, Color::hex(0xB07CFF));
            part(w, p, s, {0, 0}, {0.7f, 0.7f}, Shape::Star, Color::hex(0x9B5CFF));
            part(w, p, s, {0, 0}, {0.36f, 0.36f}, Shape::Star, Color::hex(0xF1E4FF));
            part(w, p, s, {0.02f, 0.02f}, {0.16f, 0.6f}, Shape::Arrow, Color::hex(0xFFE08A), -45);
            break;
        }
        case 4: {  // static dagger: a blade and a spark
            backdrop(w, p, s, Color::hex(0xFFE04D));
            // Blade, guard and grip share the -40 degree turn; change one and the dagger comes
            // apart.
            part(w, p, s, {0.06f, 0.06f}, {0.14f, 0.62f}, Shape::Triangle, Color::hex(0xDDE6F2), -40);
            part(w, p, s, {-0.14f, -0.16f}, {0.3f, 0.07f}, Shape::RoundRect, color::kGold, -40, 0.03f);
            part(w, p, s, {-0.22f, -0.24f}, {0.08f, 0.18f}, Shape::RoundRect, Color::hex(0x6B3B1E), -40, 0.03f);
            part(w, p, s, {0.26f, -0.2f}, {0.14f, 0.3f}, Shape::Arrow, Color::hex(0xFFF27A), 160);
            part(w, p, s, {-0.28f, 0.24f}, {0.12f, 0.24f}, Shape::Arrow, Color::hex(0xFFF27A), -20);
            break;
        }
        case 5: {  // hydra: a maw with a ring of teeth
            backdrop(w, p, s, Color::hex(0xFF5A5A));
            part(w, p, s, {0, 0}, {0.62f, 0.62f}, Shape::Circle, Color::hex(0x8E1E2A));
            part(w, p, s, {0, 0}, {0.4f, 0.4f}, Shape::Circle, Color::hex(0x2A0A10));
            // Eight teeth, 45 degrees apart, are centred 0.25 from the middle, between the dark
            // throat's edge at 0.2 and the maw's at 0.31. The extra 180 turns each tip inward: the
            // top tooth, at a = 0, points straight down.
            for (int i = 0; i < 8; ++i) {
                float a = float(i) * 45.f;
                Vec2 d = eng::rotate({0, 0.25f}, a);
                part(w, p, s, d, {0.1f, 0.14f}, Shape::Triangle, Color::hex(0xFFE9D6), a + 180);
            }
            break;
        }
        case 6: {  // maw shield
            backdrop(w, p, s, Color::hex(0x3DD6B4));
            part(w, p, s, {0, 0.04f}, {0.56f, 0.66f}, Shape::Diamond, Color::hex(0x1F7F6E));
            part(w, p, s, {0, 0.04f}, {0.42f, 0.5f}, Shape::Diamond, Color::hex(0x39B99C));
            part(w, p, s, {0, 0.04f}, {0.16f, 0.16f}, Shape::Circle, Color::hex(0xE8FFF8));
            part(w, p, s, {0, 0.04f}, {0.3f, 0.3f}, Shape::Ring, Color::hex(0xE8FFF8, 0.8f));
            break;
        }
        case 7: {  // guardian angel: halo, wings and a star
            backdrop(w, p, s, Color::hex(0xFFF0A8));
            part(w, p, s, {-0.2f, -0.02f}, {0.3f, 0.44f}, Shape::Triangle, Color::hex(0xF6F8FF), 50);
            part(w, p, s, {0.2f, -0.02f}, {0.3f, 0.44f}, Shape::Triangle, Color::hex(0xF6F8FF), -50);
            part(w, p, s, {0, -0.04f}, {0.4f, 0.4f}, Shape::Star, color::kGold);
            part(w, p, s, {0, 0.3f}, {0.34f, 0.12f}, Shape::Ring, Color::hex(0xFFE27A));
            break;
        }
        default: break;
    }
}

// Follows the same rules as itemPicture: parts are added to p back to front, and an unknown skill
// leaves p untouched.
void skillPicture(World& w, Object& p, int skill, float s) {
    switch (skill) {
        case 0: {  // a mystic arrow
            backdrop(w, p, s, Color::hex(0x9B6BFF));
            part(w, p, s, {0, 0}, {0.14f, 0.7f}, Shape::RoundRect, Color::hex(0xD9C6FF), -45, 0.05f);
            // Head and tail have equal x and y offsets, which keeps them on the diagonal of the
            // shaft turned by -45.
            part(w, p, s, {0.21f, 0.21f}, {0.3f, 0.34f}, Shape::Arrow, Color::hex(0xF4EEFF), -45);
            part(w, p, s, {-0.24f, -0.24f}, {0.24f, 0.2f}, Shape::Triangle, Color::hex(0x7A4DFF), -45);
            break;
        }
        case 1: {  // an essence orb
            backdrop(w, p, s, Color::hex(0x4FA8FF));
            part(w, p, s, {0, 0}, {0.74f, 0.74f}, Shape::Ring, Color::hex(0x9BD3FF, 0.8f)).get<eng::Image>()->sprite.thickness = 0.1f;
            part(w, p, s, {0, 0}, {0.44f, 0.44f}, Shape::Circle, Color::hex(0x3F8CFF));
            part(w, p, s, {-0.06f, 0.06f}, {0.2f, 0.2f}, Shape::Circle, Color::hex(0xDDF0FF));
            break;
        }
        case 2: {  // arcane shift: chevrons
            backdrop(w, p, s, Color::hex(0x35D0C0));
            // The chevrons climb through -0.22, -0.02 and 0.18 while their alpha grows through
            // 0.45, 0.72 and 0.99, so the row seems to move upward.
            for (int i = 0; i < 3; ++i)
                part(w, p, s, {0, -0.22f + 0.2f * float(i)}, {0.5f, 0.26f}, Shape::Arrow,
                     Color::hex(0xC8FFF7, 0.45f + 0.27f * float(i)));
            break;
        }
        case 3: {  // trueshot barrage: a fan of bolts
            backdrop(w, p, s, Color::hex(0xFF9A3D));
            // Offset and rotation use the same angle (-24, 0, 24), so the bolts spread from a
            // common point below. The middle one is paler.
            for (int i = -1; i <= 1; ++i) {
                float a = float(i) * 24.f;
                Vec2 d = eng::rotate({0, 0.06f}, a);
                part(w, p, s, d, {0.16f, 0.6f}, Shape::Triangle, i == 0 ? Color::hex(0xFFF3D6) : Color::hex(0xFFC27A),
                     a);
            }
            break;
        }
        default: break;
    }
}

Color tierColor(int tier) {
    static const uint32_t colors[10] = {0x6B7489, 0x8A8F99, 0xC7783C, 0xC9D3E0, 0xFFC83D,
                                        0x46D3BE, 0x66A6FF, 0xB77BFF, 0xFF5468, 0xFFE27A};
    // Out-of-range tiers are clamped to the ends: -3 reads entry 0 and 12 reads entry 9. The bound
    // 9 must change along with the table's length.
    return Color::hex(colors[tier < 0 ? 0 : tier > 9 ? 9 : tier]);
}

// Decorations add up as the tier rises. Tier 8, for example, has wings, ring, star and lower gem,
// but no crown. Wings and ring are made first so that the diamonds cover their inner parts.
void emblemPicture(World& w, Object& p, int tier, float s) {
    Color c = tierColor(tier);
    Color deep = eng::lerp(c, Color::hex(0x0B1120), 0.55f);
    Color light = eng::lerp(c, Color::hex(0xFFFFFF), 0.55f);
    if (tier >= 7) {  // wings
        part(w, p, s, {-0.34f, 0.02f}, {0.36f, 0.6f}, Shape::Triangle, light.withAlpha(0.9f), 62);
        part(w, p, s, {0.34f, 0.02f}, {0.36f, 0.6f}, Shape::Triangle, light.withAlpha(0.9f), -62);
    }
    if (tier >= 5)
        part(w, p, s, {0, 0}, {0.96f, 0.96f}, Shape::Ring, c.withAlpha(0.55f)).get<eng::Image>()->sprite.thickness = 0.06f;
    // Tier 0 is a grey diamond with a question mark and returns before any of the coloured layers.
    if (tier == 0) {
        part(w, p, s, {0, 0}, {0.66f, 0.8f}, Shape::Diamond, Color::hex(0x2B3350));
        part(w, p, s, {0, 0}, {0.52f, 0.64f}, Shape::Diamond, Color::hex(0x39425F));
        // The mark never drops below size 32: s = 100 would give 28 and is raised, while s = 200
        // gives 56.
        label(w, "Mark", &p, {0, 0}, {s * 0.5f, s * 0.5f}, "?", std::max(32, int(s * 0.28f)), Color::hex(0x9AA3BA),
              eng::Align::Center, true);
        return;
    }
    // Largest first, so each smaller diamond leaves a border of the one beneath.
    part(w, p, s, {0, 0}, {0.7f, 0.86f}, Shape::Diamond, deep);
    part(w, p, s, {0, 0}, {0.58f, 0.72f}, Shape::Diamond, c);
    part(w, p, s, {0, 0}, {0.36f, 0.46f}, Shape::Diamond, light);
    // One notch per tier within its band shows the step inside a colour.
    if (tier >= 2) part(w, p, s, {0, 0}, {0.22f, 0.22f}, Shape::Star, deep);
    if (tier >= 8) part(w, p, s, {0, -0.42f}, {0.2f, 0.2f}, Shape::Diamond, light);
    // The middle star reaches 0.6 above the centre, past the picture's own half height of 0.5. At
    // s = 200 it sticks out by 20 units, so the layout needs room above.
    if (tier >= 9) {  // a crown
        part(w, p, s, {0, 0.5f}, {0.2f, 0.2f}, Shape::Star, Color::hex(0xFFF6C8));
        part(w, p, s, {-0.17f, 0.44f}, {0.13f, 0.13f}, Shape::Star, Color::hex(0xFFF6C8));
        part(w, p, s, {0.17f, 0.44f}, {0.13f, 0.13f}, Shape::Star, Color::hex(0xFFF6C8));
    }
}

void heroPicture(World& w, Object& p, float s) {
    // The run's own figure, turned a little as if walking up to the right,
    // drawn in the run's layer order.
    constexpr float kTurn = -30;
    // The figure is drawn at 78% of the picture's size; the shadow below still scales with the
    // full s.
    const float unit = s * 0.78f;
    part(w, p, s, {0.04f, -0.44f}, {0.7f, 0.12f}, Shape::Circle, Color(0, 0, 0, 0.35f));  // shadow
    // The table is scanned once per layer, so its entries need not be sorted; within a layer they
    // keep table order. A part whose layer is outside -1 to 2 is not drawn, so a new layer means
    // widening this range.
    for (int layer = -1; layer <= 2; ++layer)
        for (const ::talvo::art::HeroPart& h : ::talvo::art::kHeroParts) {
            if (h.layer != layer) continue;
            // Each part's position is turned around the figure's centre here, and the part itself
            // is turned by the same angle below. Both are needed for the figure to turn as one
            // piece.
            auto& o = shape(w, h.name, &p, eng::rotate(h.at, kTurn) * unit, h.size * unit, h.shape, h.color,
                            h.corner * unit);
            o.transform.localRotation = kTurn;
        }
}

}  // namespace talvo::scenes::art
