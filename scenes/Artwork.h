#pragma once
// Procedural artwork shared by the scene files: the palette, the drawing
// layers of the arena and small builders for sprites and HUD widgets.
#include <string>

#include "engine/Engine.h"

namespace talvo::art {

// Drawing layers of the world sprites (lower draws first).
constexpr int kFloorOrder = -100;
constexpr int kGridOrder = -99;
constexpr int kWallOrder = -90;
constexpr int kFlashOrder = 7;   // the hero's cast flash, under every enemy and warning
constexpr int kArrowOrder = 11;  // the facing pointer, under the hero
constexpr int kHeroOrder = 14;   // over the enemies, under the projectiles

// Palette.
constexpr eng::Color kBackground = eng::Color::hex(0x07090F);
constexpr eng::Color kFloor = eng::Color::hex(0x121726);
constexpr eng::Color kGridLine = eng::Color::hex(0x8FB4FF, 0.06f);
constexpr eng::Color kWallGlow = eng::Color::hex(0x39D5FF, 0.55f);
constexpr eng::Color kHeroBody = eng::Color::hex(0x8CF2FF);
constexpr eng::Color kHeroCape = eng::Color::hex(0xFFB347);
constexpr eng::Color kHeroVisor = eng::Color::hex(0xFFFBE6);
constexpr eng::Color kPanel = eng::Color::hex(0x161C2E, 0.94f);
constexpr eng::Color kDim = eng::Color(0, 0, 0, 0.62f);
constexpr eng::Color kTextLight = eng::Color::hex(0xF2F5FF);
constexpr eng::Color kAccent = eng::Color::hex(0xFE8B00);

// The hero seen from above, facing +y, in world units: one figure for the
// run, the lobby's help page and the desktop icon. `layer` is added to
// kHeroOrder; the first part (the dark outline, whose alpha fades the whole
// figure) is the figure object's own sprite.
struct HeroPart {
    const char* name;
    eng::Vec2 at;
    eng::Shape shape;
    eng::Vec2 size;
    eng::Color color;
    int layer;
    float corner = 0;
};
inline constexpr eng::Color kHeroHands = eng::Color::hex(0x5ACDE8);
inline constexpr eng::Color kHeroOutline = eng::Color::hex(0x0A1020);
inline constexpr HeroPart kHeroParts[] = {
    {"Outline", {0, 0}, eng::Shape::Circle, {0.94f, 0.94f}, kHeroOutline, 0},
    {"Cape", {0, -0.24f}, eng::Shape::RoundRect, {0.98f, 0.5f}, kHeroCape, -1, 0.22f},
    {"HandL", {-0.43f, 0.1f}, eng::Shape::Circle, {0.24f, 0.24f}, kHeroHands, -1},
    {"HandR", {0.43f, 0.1f}, eng::Shape::Circle, {0.24f, 0.24f}, kHeroHands, -1},
    {"Body", {0, 0}, eng::Shape::Circle, {0.78f, 0.78f}, kHeroBody, 1},
    {"Visor", {0, 0.2f}, eng::Shape::Arrow, {0.46f, 0.28f}, kHeroOutline, 2},
};

// A world sprite on its own object under `parent` (null: a root).
eng::SpriteRenderer& sprite(eng::Object& o, eng::Shape shape, eng::Vec2 size, eng::Color color, int order,
                            bool glow = false);
eng::Object& spriteObject(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 at,
                          eng::Shape shape, eng::Vec2 size, eng::Color color, int order, bool glow = false);

// HUD pieces. Positions and sizes are canvas units (the screen is 1080
// high); `anchor` is the point of the parent's rectangle the piece hangs on.
eng::RectTransform& rect(eng::Object& o, eng::Vec2 anchor, eng::Vec2 at, eng::Vec2 size);
eng::Object& uiObject(eng::World& w, const std::string& name, eng::Object& parent, eng::Vec2 anchor, eng::Vec2 at,
                      eng::Vec2 size);
// An image; decorative ones (`touchable` false) let touches through.
eng::Image& image(eng::Object& o, eng::Shape shape, eng::Color color, bool touchable = false);
eng::Object& imageObject(eng::World& w, const std::string& name, eng::Object& parent, eng::Vec2 anchor,
                         eng::Vec2 at, eng::Vec2 size, eng::Shape shape, eng::Color color, bool touchable = false);
eng::Text& text(eng::Object& o, const std::string& s, int size, eng::Color color = kTextLight,
                eng::Align align = eng::Align::Center);
eng::Object& textObject(eng::World& w, const std::string& name, eng::Object& parent, eng::Vec2 anchor, eng::Vec2 at,
                        eng::Vec2 size, const std::string& s, int fontSize, eng::Color color = kTextLight);
// A rounded button with a centred label; its Button has no listeners yet.
eng::Object& button(eng::World& w, const std::string& name, eng::Object& parent, eng::Vec2 anchor, eng::Vec2 at,
                    eng::Vec2 size, const std::string& label, eng::Color color);

}  // namespace talvo::art
