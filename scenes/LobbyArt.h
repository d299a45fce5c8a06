#pragma once
// Building blocks of the lobby's look: a palette, boxes, labels, buttons and
// the procedural pictures of the items, skills and emblem tiers. Positions
// and sizes are canvas units (the canvas is 1080 units high, 1920 wide at
// 16:9); a position is the object's centre relative to its parent's centre
// unless an anchor says otherwise.
#include <functional>
#include <string>

#include "engine/Engine.h"

namespace talvo::scenes::art {

namespace color {
inline constexpr eng::Color kBackground = eng::Color::hex(0x10172A);
inline constexpr eng::Color kBar = eng::Color::hex(0x0B1120);
inline constexpr eng::Color kCard = eng::Color::hex(0x1B2640);
inline constexpr eng::Color kCardDeep = eng::Color::hex(0x141D33);
inline constexpr eng::Color kCell = eng::Color::hex(0x25345A);
inline constexpr eng::Color kLine = eng::Color::hex(0x34477A);
inline constexpr eng::Color kText = eng::Color::hex(0xEEF2FF);
inline constexpr eng::Color kTextDim = eng::Color::hex(0x9AA8C9);
inline constexpr eng::Color kGold = eng::Color::hex(0xFFC83D);
inline constexpr eng::Color kOrange = eng::Color::hex(0xFE8B00);
inline constexpr eng::Color kGreen = eng::Color::hex(0x2FB86A);
inline constexpr eng::Color kBlue = eng::Color::hex(0x3B7BF0);
inline constexpr eng::Color kRed = eng::Color::hex(0xE0474C);
inline constexpr eng::Color kGrey = eng::Color::hex(0x4A5573);
inline constexpr eng::Color kDim = eng::Color(0, 0, 0, 0.62f);
}  // namespace color

// An empty UI object: a rectangle of `size` centred at `pos`.
eng::Object& box(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size);
// A box drawn as one shape.
eng::Object& shape(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size,
                   eng::Shape s, eng::Color c, float corner = 0);
// A rounded panel.
eng::Object& panel(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size,
                   eng::Color c, float corner = 28);
// A text box.
eng::Text& label(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size,
                 const std::string& text, int fontSize, eng::Color c = color::kText,
                 eng::Align align = eng::Align::Center, bool bold = false);
// A rounded button with an optional caption; `onClick` may be empty.
eng::Object& button(eng::World& w, const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size,
                    eng::Color c, const std::string& caption, int fontSize, std::function<void()> onClick);
// A round "X" button for the pop-ups.
eng::Object& closeButton(eng::World& w, eng::Object* parent, eng::Vec2 pos, std::function<void()> onClick);
// A gold coin.
eng::Object& coin(eng::World& w, eng::Object* parent, eng::Vec2 pos, float diameter);

// Pictures, drawn to fit a square of `size` centred in `parent`.
void itemPicture(eng::World& w, eng::Object& parent, int item, float size);
void skillPicture(eng::World& w, eng::Object& parent, int skill, float size);
void emblemPicture(eng::World& w, eng::Object& parent, int tier, float size);
// The hero, standing.
void heroPicture(eng::World& w, eng::Object& parent, float size);

// Tier colours and the names the pictures go with, 0 Unranked to 9 Challenger.
eng::Color tierColor(int tier);
inline constexpr const char* kTierNames[10] = {"Unranked", "Iron",    "Bronze", "Silver",      "Gold",
                                               "Platinum", "Diamond", "Master", "Grandmaster", "Challenger"};

}  // namespace talvo::scenes::art
