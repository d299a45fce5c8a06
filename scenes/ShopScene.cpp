// The lobby "Shop": a top bar with the gold, three screens behind tabs (items,
// skills, emblem), the start button, and the pop-ups (ads, help, settings,
// quit). Object names and paths are the ones ShopManager looks up; the rest
// is artwork.
#include <array>

#include "engine/Engine.h"
#include "game/lobby/ShopManager.h"
#include "game/services/ButtonPlus.h"
#include "game/services/GooglePlayManager.h"
#include "scenes/LobbyArt.h"
#include "scenes/Parts.h"
#include "scenes/ServicesParts.h"

namespace talvo::scenes {
namespace {

using namespace art;
using eng::Align;
using eng::Color;
using eng::Object;
using eng::Shape;
using eng::Vec2;
using eng::World;
using Op = void (ShopManager::*)();

// Binds a button press to an operation of the lobby's manager.
struct Binder {
    // Held as a reference that is looked up again at each press, so a callback that outlives the
    // manager does nothing instead of calling into a dead object. The operation itself isn't
    // checked: binding a null `Op` would call through a null member pointer, which is why `topBar`
    // tests `e.op` before it uses the binder.
    eng::Ref<ShopManager> shop;
    std::function<void()> operator()(Op op) const {
        return [s = shop, op] {
            if (auto* m = s.get()) (m->*op)();
        };
    }
};

// The content area right of the sidebar, where the three screens sit.
constexpr Vec2 kScreenPos{175, -68};
// With the position above this spans x from -580 to 930 and y from -513 to 377. That leaves 20
// units to the sidebar, whose right edge is at -765 + 165 = -600, and 13 units to the top bar,
// whose lower edge is at 465 - 75 = 390. Changing any of these three means checking the others.
constexpr Vec2 kScreenSize{1510, 890};

// The glows are children of the background and are made after the plain fill, so they lie on top
// of it but behind everything added to the canvas later.
void background(World& w, Object& canvas) {
    auto& bg = shape(w, "Background", &canvas, {0, 0}, {1920, 1080}, Shape::Rect, color::kBackground);
    bg.get<eng::Image>()->raycastTarget = true;
    // Soft lights behind the screens.
    shape(w, "Glow0", &bg, {-640, 260}, {1100, 1100}, Shape::Circle, Color::hex(0x2A3D7A, 0.35f));
    shape(w, "Glow1", &bg, {720, -380}, {1300, 1300}, Shape::Circle, Color::hex(0x3A2A6E, 0.3f));
    shape(w, "Glow2", &bg, {300, 420}, {700, 700}, Shape::Circle, Color::hex(0x1F6F8B, 0.18f));
}

// The leaderboard button signs in first when needed; signing in shows the
// board by itself.
std::function<void()> leaderboard(eng::Ref<GooglePlayManager> play) {
    // The sign-in state is read at each press, not when the button is built, so the same callback
    // logs in at first and opens the board once the player is signed in. An empty reference makes
    // the press do nothing.
    return [play] {
        auto* m = play.get();
        if (!m) return;
        if (eng::GameServices::current().signedIn())
            m->OnShowLeaderBoard();
        else
            m->OnLogin();
    };
}

// Lays out the bar in its own coordinates: logo and gold on the left half, buttons on the right
// half. The manager operations come in through `on`; the ranking button is the exception and uses
// `play`.
void topBar(World& w, Object& canvas, const Binder& on, eng::Ref<GooglePlayManager> play) {
    auto& bar = shape(w, "UpPanel", &canvas, {0, 465}, {1920, 150}, Shape::Rect, color::kBar.withAlpha(0.96f));
    bar.get<eng::Image>()->raycastTarget = true;
    shape(w, "Edge", &bar, {0, -75}, {1920, 4}, Shape::Rect, color::kLine);
    label(w, "Logo", &bar, {-760, 4}, {360, 100}, "TALVO", 70, color::kGold, Align::Center, true);

    auto& gold = panel(w, "GoldPanel", &bar, {-300, 0}, {430, 96}, Color::hex(0x1A2440), 48);
    coin(w, &gold, {-170, 0}, 58);
    // Right-aligned, so the last digit stays at x = 30 + 165 = 195 and a growing number extends
    // towards the coin. The text box begins at -135, just past the coin's right edge at -141.
    label(w, "Gold", &gold, {30, 0}, {330, 70}, "0", 44, color::kGold, Align::Right, true);

    struct Entry {
        const char* name;
        const char* caption;
        Color tint;
        Op op;
    };
    // The buttons appear from left to right in this order. A null operation marks the entry that
    // gets the leaderboard callback in place of a manager operation.
    const Entry entries[] = {
        {"ADButton", "무료 골드", Color::hex(0xE7A21B), &ShopManager::adPanelOpen},
        {"RankButton", "랭킹", Color::hex(0x6A55D8), nullptr},
        {"HelpButton", "도움말", Color::hex(0x2E8FD8), &ShopManager::HelpOpen},
        {"SetupButton", "설정", Color::hex(0x4A5573), &ShopManager::SetupOpen},
    };
    // Between rounds `x` is the left edge of the next button; half a width is added to reach its
    // centre, then the other half plus an 18 unit gap. The first, 230 wide, is centred at 255 and
    // the next starts at 388. The last one ends at 934, inside the bar's half width of 960, so
    // there is hardly room for a wider caption or a fifth button.
    float x = 140;
    for (auto& e : entries) {
        float width = e.op == &ShopManager::adPanelOpen ? 230.f : 170.f;
        x += width / 2;
        button(w, e.name, &bar, {x, 0}, {width, 126}, e.tint, e.caption, 38, e.op ? on(e.op) : leaderboard(play));
        x += width / 2 + 18;
    }
}

// One of the three screens: a card with a header.
Object& screen(World& w, Object& canvas, const char* name, const char* title, const char* subtitle) {
    // Every screen gets the same position and size, so they cover one another and the tabs have to
    // keep just one active. Header and subheader are left-aligned in boxes that start at -340 -
    // 380 = -720, which is 35 units in from the card's edge.
    auto& s = panel(w, name, &canvas, kScreenPos, kScreenSize, color::kCard.withAlpha(0.97f), 36);
    label(w, "Header", &s, {-340, 405}, {760, 70}, title, 46, color::kText, Align::Left, true);
    label(w, "SubHeader", &s, {-340, 352}, {760, 44}, subtitle, 32, color::kTextDim, Align::Left);
    return s;
}

// A price line: a coin and the number.
void priceLine(World& w, Object& parent, const char* name, Vec2 pos) {
    // Only the coin goes into the row. The number is a direct child of `parent` under the plain
    // `name`, so it is found without passing through the row, but hiding the row hides the coin
    // alone. The `std::string` is needed because two character pointers can't be added.
    auto& row = box(w, name + std::string("Row"), &parent, pos, {400, 60});
    coin(w, &row, {-66, 0}, 46);
    label(w, name, &parent, pos + Vec2{70, 0}, {200, 60}, "0", 42, color::kGold, Align::Left, true);
}

// The cover a buy button wears while the gold is short of its price (the
// shop shows and hides it); the press still reaches the shop, which ignores it.
void shortOfGold(Object& button) {
    // The size is taken from the finished button, so the cover fits whichever button is passed in.
    // The corner follows the shorter side: a 380 by 126 button gives 126 * 0.28, about 35 units.
    auto size = button.get<eng::RectTransform>()->size;
    auto& cover = shape(button.world(), "Short", &button, {0, 0}, size, Shape::RoundRect, Color::hex(0x2A3145),
                        std::min(size.x, size.y) * 0.28f);
    label(button.world(), "Text", &cover, {0, 0}, size, "골드 부족", 40, color::kTextDim, Align::Center, true);
    cover.setActive(false);
}

// Builds the shop grid on the left and the description panel on the right. Cells, captions and
// large pictures are named by the same item index, 0 to 7, under separate parents, so one number
// leads to all the parts of an item.
void itemScreen(World& w, Object& canvas, const Binder& on) {
    auto& s = screen(w, canvas, "ItemPanel", "아이템 상점", "한 번 구매한 아이템은 모든 게임에 적용됩니다.");
    static const char* const names[8] = {"엘다리아 장화", "얼어붙은 건틀릿", "삼위일체",       "셀바네",
                                         "스태틱의 단검", "굶주린 히드라",   "그림턱의 아귀", "수호 천사"};
    // Names wrap onto two lines under their cells.
    auto& grid = box(w, "ItemGrid", &s, {-345, -20}, {760, 560});
    auto& captions = box(w, "Names", &s, {-345, -20}, {760, 560});
    for (int i = 0; i < 8; ++i) {
        // Four columns 194 apart and two rows 280 apart. Item 5 is column 1, row 1, so it sits at
        // x = -291 + 194 = -97 and y = 170 - 280 = -110. The row step leaves room for the caption:
        // its box ends 172 below the cell's centre, and the next row's cells begin at 195 below.
        Vec2 at{-291.f + 194.f * float(i % 4), 170.f - 280.f * float(i / 4)};
        label(w, std::to_string(i), &captions, at + Vec2{0, -130}, {172, 84}, names[i], 32, color::kTextDim);
        // All eight cells share one operation, and the callback passes no index. The operation has
        // to find out by itself which cell was pressed, so the numeric names and the order of the
        // cells matter.
        auto& cell = button(w, std::to_string(i), &grid, at, {170, 170}, color::kCell, "", 0,
                            on(&ShopManager::ItemGridSelect));
        auto& pic = box(w, "Picture", &cell, {0, 0}, {146, 146});
        itemPicture(w, pic, i, 142);
        // Made after the picture so that it darkens it, and before the padlock so that the padlock
        // stays bright. Keep this order when adding parts to the cell.
        shape(w, "Box", &cell, {0, 0}, {170, 170}, Shape::RoundRect, Color(0.04f, 0.06f, 0.12f, 0.62f), 47);
        auto& lock = shape(w, "Unlock", &cell, {54, 54}, {54, 54}, Shape::Circle, Color::hex(0x0B1120, 0.9f));
        shape(w, "Shackle", &lock, {0, 8}, {26, 28}, Shape::Ring, color::kTextDim);
        // The body comes after the shackle because it has to hide the ring's lower part: the ring
        // reaches down to -6 and the body up to 5.
        shape(w, "Body", &lock, {0, -7}, {32, 24}, Shape::RoundRect, color::kTextDim, 5);
    }

    auto& d = panel(w, "DescribePanel", &s, {395, -30}, {640, 820}, color::kCardDeep, 30);
    auto& pics = box(w, "ItemImage", &d, {0, 250}, {260, 260});
    // The large pictures all lie on the same spot, so with more than one active they overlap.
    // Nothing is switched off here.
    for (int i = 0; i < 8; ++i) {
        auto& p = box(w, std::to_string(i), &pics, {0, 0}, {260, 260});
        itemPicture(w, p, i, 250);
    }
    label(w, "ItemTitle", &d, {0, 76}, {600, 70}, "", 50, color::kText, Align::Center, true);
    priceLine(w, d, "ItemPrice", {0, 8});
    shape(w, "Rule", &d, {0, -42}, {520, 3}, Shape::Rect, color::kLine);
    label(w, "Description", &d, {0, -170}, {580, 230}, "", 32, color::kText, Align::Top);
    // Shown through when the buy button is gone.
    label(w, "Owned", &d, {0, -340}, {360, 110}, "보유 중", 40, color::kGreen, Align::Center, true);
    // Made after the "Owned" label at the same position, and at 380 by 126 large enough to cover
    // its 360 by 110 box. Moving or shrinking the button would let the label show beside it.
    shortOfGold(button(w, "Purchase", &d, {0, -340}, {380, 126}, color::kGreen, "구매", 48,
                       on(&ShopManager::ItemPurchase)));
}

// Same plan as the item screen, with four cells and level pips. Here too the skill index names
// both the cell and the large picture, and one shared operation serves all the cells.
void skillScreen(World& w, Object& canvas, const Binder& on) {
    static const char* const names[4] = {"신비한 화살", "정수의 흐름", "비전 이동", "정조준 일격"};
    static const char* const keys[4] = {"Q", "W", "E", "R"};
    auto& s = screen(w, canvas, "SkillPanel", "스킬 강화", "스킬마다 4단계까지 강화할 수 있습니다.");
    auto& grid = box(w, "SkillGrid", &s, {-345, -40}, {760, 520});
    for (int k = 0; k < 4; ++k) {
        // Two by two with 20 unit gaps: skill 2 is column 0, row 1, which gives x = -183 and y =
        // 125 - 250 = -125.
        Vec2 at{-183.f + 366.f * float(k % 2), 125.f - 250.f * float(k / 2)};
        auto& cell = button(w, std::to_string(k), &grid, at, {346, 230}, color::kCell, "", 0,
                            on(&ShopManager::SkillGridSelect));
        auto& pic = box(w, "Picture", &cell, {-92, 18}, {130, 130});
        skillPicture(w, pic, k, 130);
        auto& key = shape(w, "Key", &cell, {-146, 78}, {54, 54}, Shape::RoundRect, Color::hex(0x0B1120, 0.85f), 12);
        label(w, "Text", &key, {0, 0}, {54, 54}, keys[k], 32, color::kGold, Align::Center, true);
        label(w, "Name", &cell, {70, 22}, {200, 60}, names[k], 32, color::kText, Align::Center, true);
        // Level pips: pip n lights at level n; its dark cover n/n shows
        // while the level is below n. Pip 0 has no picture.
        auto& pips = box(w, "SkillLevel", &cell, {0, -80}, {300, 40});
        // Runs to 4 inclusive because a skill has five states, level 0 to level 4. Pips 1 to 4 are
        // 64 apart, from x = -96 to 96. The covers are all created active, which is the look of
        // level 0.
        for (int n = 0; n <= 4; ++n) {
            auto num = std::to_string(n);
            Vec2 p{-96.f + 64.f * float(n - 1), 0};
            // Level 0 gets two empty nested boxes so that the path 0/0 exists like the others, and
            // code that walks the levels needs no special case.
            if (n == 0) {
                auto& pip = box(w, num, &pips, p, {40, 40});
                box(w, num, &pip, {0, 0}, {40, 40});
                continue;
            }
            auto& pip = shape(w, num, &pips, p, {52, 26}, Shape::RoundRect, color::kGold, 10);
            shape(w, num, &pip, {0, 0}, {52, 26}, Shape::RoundRect, Color::hex(0x0E1528), 10);
        }
        shape(w, "Box", &cell, {0, 0}, {346, 230}, Shape::RoundRect, Color(0.04f, 0.06f, 0.12f, 0.62f), 64);
    }

    auto& d = panel(w, "DescribePanel", &s, {395, -20}, {640, 820}, color::kCardDeep, 30);
    auto& pics = box(w, "SkillImage", &d, {0, 312}, {140, 140});
    for (int k = 0; k < 4; ++k) {
        auto& p = box(w, std::to_string(k), &pics, {0, 0}, {140, 140});
        skillPicture(w, p, k, 136);
    }
    label(w, "SkillTitle", &d, {0, 200}, {600, 64}, "", 46, color::kText, Align::Center, true);
    label(w, "Description", &d, {0, 44}, {590, 236}, "", 32, color::kTextDim, Align::Top);
    // The two upgrade labels are siblings of this box, not children, so it must be created before
    // them to lie behind. Its span, y from -210 to -86, is chosen to hold both.
    auto& up = panel(w, "UpgradeBox", &d, {0, -148}, {580, 124}, Color::hex(0x0E1528), 22);
    up.get<eng::Image>()->raycastTarget = false;
    label(w, "UpgradeTitle", &d, {0, -118}, {560, 44}, "", 32, color::kTextDim);
    label(w, "UpgradeDescription", &d, {0, -172}, {560, 56}, "", 42, color::kText, Align::Center, true);
    priceLine(w, d, "SkillPrice", {0, -244});
    label(w, "MaxLevel", &d, {0, -338}, {380, 100}, "최대 레벨", 40, color::kGold, Align::Center, true);
    shortOfGold(button(w, "Purchase", &d, {0, -338}, {380, 126}, color::kOrange, "강화", 46,
                       on(&ShopManager::SkillUpgrade)));
}

void emblemScreen(World& w, Object& canvas) {
    auto& s = screen(w, canvas, "EmblemPanel", "엠블럼", "가장 멀리 도달한 스테이지가 나의 등급이 됩니다.");
    auto& stand = shape(w, "Stand", &s, {-330, -10}, {560, 560}, Shape::Circle, Color::hex(0x24335C, 0.8f));
    shape(w, "Inner", &stand, {0, 0}, {440, 440}, Shape::Circle, Color::hex(0x2D3F70, 0.7f));
    auto& emblems = box(w, "EmblemCom", &s, {-330, -10}, {440, 440});
    // One picture per tier, all on the same spot and named by the tier number, 0 to 9, which is
    // also the index into `kTierNames`.
    for (int i = 0; i < 10; ++i) {
        auto& e = box(w, std::to_string(i), &emblems, {0, 0}, {440, 440});
        emblemPicture(w, e, i, 420);
    }
    label(w, "EmblemTitle", &s, {-330, -340}, {560, 80}, "", 60, color::kGold, Align::Center, true);

    auto& card = panel(w, "ScoreCard", &s, {390, 240}, {560, 210}, color::kCardDeep, 30);
    label(w, "Caption", &card, {0, 58}, {500, 50}, "최고 점수", 32, color::kTextDim);
    // A child of the screen and not of the card, so its position is in screen units and it has to
    // follow the card to be drawn over it. If the card moves, this must be moved as well.
    label(w, "Score", &s, {390, 222}, {520, 110}, "0", 80, color::kText, Align::Center, true);

    // The ladder of all ten tiers, lowest first, in two columns.
    auto& ladder = panel(w, "Ladder", &s, {390, -140}, {560, 520}, color::kCardDeep, 30);
    label(w, "Caption", &ladder, {0, 222}, {500, 44}, "등급", 32, color::kTextDim);
    for (int i = 0; i < 10; ++i) {
        // The first five tiers fill the left column from the top down, the rest the right one.
        // Tier 7 is column 1, row 2: x = -246 + 250 = 4 and y = 150 - 176 = -26.
        Vec2 p{-246.f + 250.f * float(i / 5), 150.f - 88.f * float(i % 5)};
        auto& e = box(w, "Tier" + std::to_string(i), &ladder, p, {72, 72});
        emblemPicture(w, e, i, 70);
        label(w, "Name", &ladder, p + Vec2{152, 0}, {200, 50}, kTierNames[i], 32, tierColor(i), Align::Left);
    }
}

// One index ties together the tab, its light and its screen, so `screens` must come in the order
// of `tabs`: items, skills, emblem.
void sidebar(World& w, Object& canvas, const Binder& on, std::array<eng::Ref<Object>, 3> screens) {
    struct Tab {
        const char* name;
        const char* caption;
        float y;
    };
    const Tab tabs[3] = {{"ItemTab", "아이템", 280}, {"SkillTab", "스킬 강화", 135}, {"EmblemTab", "엠블럼", -10}};
    auto& bar = box(w, "Tabs", &canvas, {-765, 0}, {330, 1080});
    std::array<eng::Ref<Object>, 3> lights;
    for (int i = 0; i < 3; ++i) {
        auto& t = button(w, tabs[i].name, &bar, {0, tabs[i].y}, {310, 128}, Color::hex(0x1E2B4D), "", 0, nullptr);
        auto& light = shape(w, "On", &t, {0, 0}, {310, 128}, Shape::RoundRect, color::kBlue, 36);
        shape(w, "Mark", &light, {-150, 0}, {10, 70}, Shape::RoundRect, color::kGold, 4);
        lights[i] = &light;
        auto& icon = box(w, "Icon", &t, {-100, 0}, {80, 80});
        if (i == 0) itemPicture(w, icon, 2, 80);
        if (i == 1) skillPicture(w, icon, 0, 80);
        if (i == 2) emblemPicture(w, icon, 4, 80);
        label(w, "Text", &t, {42, 0}, {200, 80}, tabs[i].caption, 38, color::kText, Align::Center, true);
        // Only the first tab starts lit. This has to agree with `buildShop`, which leaves the item
        // screen as the one active screen.
        light.setActive(i == 0);
    }
    // Tabs are plain scene wiring: each shows its screen and lights itself.
    for (int i = 0; i < 3; ++i) {
        auto* t = bar.child(tabs[i].name);
        // The listeners are added in a second loop because `lights` is captured by value. Added in
        // the first loop, tab 0 would keep a copy in which the lights of tabs 1 and 2 are still
        // empty, and would never switch them off. Pressing tab 1 turns index 1 on and 0 and 2 off,
        // for screens and lights alike.
        t->get<eng::Button>()->addListener([screens, lights, i] {
            for (int j = 0; j < 3; ++j) {
                if (auto* s = screens[j].get()) s->setActive(i == j);
                if (auto* l = lights[j].get()) l->setActive(i == j);
            }
        });
    }

    auto& start = button(w, "StartButton", &canvas, {-765, -330}, {310, 210}, color::kOrange, "", 0,
                         on(&ShopManager::GameStart));
    shape(w, "Play", &start, {0, 42}, {56, 56}, Shape::Triangle, color::kText).transform.localRotation = -90;
    label(w, "Text", &start, {0, -38}, {300, 80}, "게임 시작", 56, color::kText, Align::Center, true);
}

// A full-screen dimmer that holds a pop-up and keeps taps off the lobby.
Object& popup(World& w, Object& canvas, const char* name) {
    // Callers fill the pop-up after it has been made inactive; the children stay hidden with it
    // until it is opened. It covers the whole canvas, so it must be added after the lobby's own
    // parts to lie over them.
    auto& p = shape(w, name, &canvas, {0, 0}, {1920, 1080}, Shape::Rect, color::kDim);
    p.get<eng::Image>()->raycastTarget = true;
    p.setActive(false);  // the lobby opens them; none shows before its first frame
    return p;
}

void adPopup(World& w, Object& canvas, const Binder& on) {
    auto& p = popup(w, canvas, "ADpanel");
    // The dimmer "ADpanel" and the card "adPanel" inside it differ only in the case of their
    // letters. Keep both spellings exactly when looking them up.
    auto& card = panel(w, "adPanel", &p, {0, 0}, {960, 620}, color::kCard, 40);
    label(w, "Title", &card, {0, 240}, {800, 80}, "무료 골드", 52, color::kGold, Align::Center, true);
    label(w, "Sub", &card, {0, 185}, {800, 44}, "광고를 보고 보상을 받으세요.", 32, color::kTextDim);

    // The return type is written out because a lambda would otherwise deduce a plain `Object` and
    // return a copy, not the button in the scene. Capturing by reference is fine since it is
    // called only within this function.
    auto reward = [&](const char* name, Vec2 pos, Color tint, const char* big, const char* small) -> Object& {
        auto& b = button(w, name, &card, pos, {400, 330}, tint, "", 0, nullptr);
        label(w, "Big", &b, {0, 60}, {380, 120}, big, 70, color::kText, Align::Center, true);
        label(w, "Small", &b, {0, -56}, {380, 100}, small, 32, color::kText);
        return b;
    };
    // Ad buttons go through the relay to the long-lived ad manager.
    auto relay = [](Object& b, void (ButtonPlus::*op)()) {
        // Each ad button carries its own `ButtonPlus`, and the listener checks that it still
        // exists before calling the chosen operation.
        eng::Ref<ButtonPlus> plus(&b.add<ButtonPlus>());
        b.get<eng::Button>()->addListener([plus, op] {
            if (auto* p = plus.get()) (p->*op)();
        });
    };
    auto& on0 = reward("adButton0On", {-215, -60}, Color::hex(0x2F8F5B), "x2", "다음 게임 골드 2배\n광고 보기");
    relay(on0, &ButtonPlus::Video0Show);
    // Takes the same place as "adButton0On" and stands for the state in which the doubling is
    // already waiting. It has no listener and can't be pressed. Being made later, it lies over the
    // other one while both are active.
    auto& off0 = reward("adButton0Off", {-215, -60}, color::kGrey, "x2", "적용 대기 중\n다음 게임에서 2배");
    off0.get<eng::Button>()->interactable = false;
    auto& gift = reward("adButton1", {215, -60}, Color::hex(0xC9861A), "+3,000", "골드 받기\n광고 보기");
    relay(gift, &ButtonPlus::Video1Show);
    closeButton(w, &card, {440, 270}, on(&ShopManager::adPanelClose));
}

void helpPopup(World& w, Object& canvas, const Binder& on) {
    auto& p = popup(w, canvas, "HelpPanel");
    auto& help = panel(w, "Help", &p, {0, -10}, {1560, 940}, color::kCard, 40);
    label(w, "Title", &help, {-560, 400}, {400, 80}, "도움말", 50, color::kText, Align::Left, true);
    closeButton(w, &help, {730, 420}, on(&ShopManager::HelpClose));

    // Tabs; the image on the tab itself is its highlight ring.
    auto& tabs = box(w, "ButtonCom", &help, {80, 388}, {600, 130});
    auto tab = [&](const char* name, float x, const char* caption, Op op) {
        // The gold shape is 260 by 126 and the face 248 by 114, so a rim of 6 units shows all
        // round. The ring's image takes no presses, which leaves the face to catch them, and the
        // tab can still be pressed with its ring hidden.
        auto& t = shape(w, name, &tabs, {x, 0}, {260, 126}, Shape::RoundRect, color::kGold, 34);
        t.get<eng::Image>()->raycastTarget = false;
        t.add<eng::Button>().addListener(on(op));
        auto& face = panel(w, "Face", &t, {0, 0}, {248, 114}, Color::hex(0x2A3B66), 30);
        label(w, "Text", &face, {0, 0}, {240, 80}, caption, 36, color::kText, Align::Center, true);
    };
    // The names don't follow the order on screen: "1" is the left tab, how to play, and "0" the
    // right one, the tiers. Code that looks tabs up by number depends on this.
    tab("1", -140, "플레이 방법", &ShopManager::ChampionButton);
    tab("0", 140, "티어", &ShopManager::TierButton);

    // Hero page: how to play and the four skills.
    auto& hero = box(w, "ChampionPanel", &help, {0, -64}, {1480, 760});
    auto& left = panel(w, "HowTo", &hero, {-380, 0}, {700, 740}, color::kCardDeep, 30);
    left.get<eng::Image>()->raycastTarget = false;
    auto& fig = box(w, "Hero", &left, {-210, 230}, {220, 220});
    heroPicture(w, fig, 220);
    label(w, "Name", &left, {90, 270}, {360, 70}, "탈보", 54, color::kGold, Align::Left, true);
    label(w, "Role", &left, {90, 210}, {360, 50}, "에너지 화살의 궁수", 32, color::kTextDim, Align::Left);
    label(w, "Rules", &left, {0, -128}, {640, 460},
          "스틱으로 움직이고 스킬 버튼으로 공격하세요.\n\n"
          "사방에서 몰려오는 적을 정해진 수만큼 쓰러뜨리면 보스가 나타나고, 보스를 물리치면 다음 스테이지로 넘어갑니다.\n\n"
          "적이나 적의 공격에 한 번만 맞아도 게임이 끝납니다. 모은 골드로 아이템을 사고 스킬을 강화하세요.",
          32, color::kText, Align::TopLeft);
    static const char* const skills[4][2] = {
        {"Q  신비한 화살", "에너지 화살을 쏩니다. 적중하면 모든 스킬의 재사용 대기시간이 줄어듭니다."},
        {"W  정수의 흐름", "처음 맞힌 적에게 구체를 남깁니다. 그 적에게 스킬을 맞히면 폭발합니다."},
        {"E  비전 이동", "바라보는 방향으로 순간이동하며 가장 가까운 적에게 화살을 쏩니다."},
        {"R  정조준 일격", "앞으로 에너지 탄막을 퍼부어 맞는 모든 적에게 피해를 줍니다."},
    };
    for (int k = 0; k < 4; ++k) {
        // Four rows of 178 at a step of 188 run from y = 282 down to -282, so the column is about
        // as tall as the 740 unit panel beside it.
        auto& row = panel(w, "Skill" + std::to_string(k), &hero, {370, 282 - 188.f * float(k)}, {720, 178},
                          color::kCardDeep, 26);
        row.get<eng::Image>()->raycastTarget = false;
        auto& icon = box(w, "Icon", &row, {-292, 0}, {110, 110});
        skillPicture(w, icon, k, 110);
        label(w, "Name", &row, {62, 58}, {576, 46}, skills[k][0], 32, color::kGold, Align::Left, true);
        label(w, "Text", &row, {62, -26}, {576, 118}, skills[k][1], 32, color::kText, Align::TopLeft);
    }

    // Tier page: the score range of each stage, in a scroll view.
    auto& tierPage = box(w, "TierPanel", &help, {0, -60}, {1440, 760});
    auto& view = tierPage.add<eng::ScrollView>();
    view.vertical = true;
    // Nine rows at 110 make 990 units in a view of 760, so 230 units remain to scroll. The height
    // must follow the number of rows.
    auto& content = box(w, "ScrollContent", &tierPage, {0, 0}, {1440, 9 * 110.f});
    // Anchor and pivot are both at the top centre, so the content's top edge meets the view's top
    // edge and the surplus hangs out below. The list therefore opens at the first stage, not in
    // the middle.
    content.get<eng::RectTransform>()->anchor = {0.5f, 1};
    content.get<eng::RectTransform>()->pivot = {0.5f, 1};
    // The scroll view is dragged by any row.
    for (int i = 0; i < 9; ++i) {
        auto& row = panel(w, std::to_string(i), &content, {0, 440 - 110.f * float(i)}, {1400, 96},
                          i % 2 ? color::kCardDeep : Color::hex(0x22304F), 22);
        auto& e = box(w, "Emblem", &row, {-630, 0}, {84, 84});
        // Rows count from 0 but tiers from 1, because Unranked has no stage: row 0 shows Iron and
        // stage 1, row 8 Challenger and stage 9.
        emblemPicture(w, e, i + 1, 82);
        label(w, "Tier", &row, {-400, 0}, {320, 80}, kTierNames[i + 1], 38, tierColor(i + 1), Align::Left, true);
        label(w, "Stage", &row, {-40, 0}, {260, 80}, "스테이지 " + std::to_string(i + 1), 32, color::kTextDim,
              Align::Left);
        label(w, "NeedScore", &row, {400, 0}, {560, 80}, "", 36, color::kText, Align::Right, true);
    }
}

void setupPopup(World& w, Object& canvas, const Binder& on) {
    auto& p = popup(w, canvas, "SetupPanel");
    auto& setup = panel(w, "Setup", &p, {0, 0}, {1080, 800}, color::kCard, 40);
    label(w, "Title", &setup, {0, 320}, {600, 80}, "설정", 52, color::kText, Align::Center, true);
    closeButton(w, &setup, {490, 350}, on(&ShopManager::SetupClose));
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        Op opA, opB;
    };
    const Row rows[4] = {
        {"배경음악", "켜기", "끄기", &ShopManager::BGMOn, &ShopManager::BGMOff},
        {"효과음", "켜기", "끄기", &ShopManager::SFXOn, &ShopManager::SFXOff},
        {"방향 화살표", "켜기", "끄기", &ShopManager::ArrowOn, &ShopManager::ArrowOff},
        {"스킬 버튼", "왼쪽", "오른쪽", &ShopManager::SymmetryLeft, &ShopManager::SymmetryRight},
    };
    for (int r = 0; r < 4; ++r) {
        float y = 210 - 140.f * float(r);
        auto& line = panel(w, "Row" + std::to_string(r), &setup, {0, y - 20}, {960, 134}, color::kCardDeep, 24);
        line.get<eng::Image>()->raycastTarget = false;
        label(w, "Name", &line, {-250, 0}, {400, 80}, rows[r].name, 38, color::kText, Align::Left, true);
    }
    // The buttons lie in one box made after all the row panels, so they are drawn over them and
    // can be numbered straight through. The box has the same -20 offset as the rows, which keeps
    // both on one line: row 2 has y = -70, and panel and buttons both end up at -90.
    auto& buttons = box(w, "ButtonCom", &setup, {0, -20}, {1000, 600});
    for (int r = 0; r < 4; ++r) {
        float y = 210 - 140.f * float(r);
        for (int c = 0; c < 2; ++c) {
            // Two numbers per row, the left choice even and the right one odd: music is 0 and 1,
            // effects 2 and 3, arrows 4 and 5, the skill button side 6 and 7. A new row must go at
            // the end to keep these numbers.
            int i = 2 * r + c;
            auto& b = button(w, std::to_string(i), &buttons, {140 + 230.f * float(c), y}, {210, 126},
                             Color::hex(0x2A3B66), "", 0, on(c == 0 ? rows[r].opA : rows[r].opB));
            label(w, "Text", &b, {22, 0}, {150, 80}, c == 0 ? rows[r].a : rows[r].b, 34, color::kText,
                  Align::Center, true);
            auto& check = shape(w, "Image", &b, {-66, 0}, {50, 50}, Shape::Circle, color::kGreen);
            auto& tick = shape(w, "Tick", &check, {0, -2}, {26, 20}, Shape::Arrow, color::kText);
            tick.transform.localRotation = 180;
        }
    }
}

void exitPopup(World& w, Object& canvas, const Binder& on) {
    // No button built in this scene opens this pop-up; the two below only answer it.
    auto& p = popup(w, canvas, "ExitPanel");
    auto& card = panel(w, "Card", &p, {0, 0}, {900, 460}, color::kCard, 40);
    label(w, "Question", &card, {0, 90}, {800, 100}, "게임을 종료하시겠습니까?", 48, color::kText, Align::Center, true);
    button(w, "Yes", &card, {-170, -110}, {280, 126}, color::kRed, "종료", 44, on(&ShopManager::ExitYes));
    button(w, "No", &card, {170, -110}, {280, 126}, color::kBlue, "취소", 44, on(&ShopManager::ExiteNo));
}

}  // namespace

// The order of the calls is also the drawing order on the canvas: background, bar, screens,
// sidebar, and the pop-ups last so that their dimmers cover the rest. The manager is created
// before any of it because every callback takes a reference to it.
void buildShop(World& w) {
    // Long-lived systems first: everything after finds them by type.
    addPlayerDatabase(w);
    addSaveManager(w);
    addSoundManager(w);
    // Has to stay behind the three calls above, whose objects it relies on.
    addGoogleAdmobManager(w);

    auto& cam = w.create("Main Camera");
    cam.add<eng::Camera>();
    auto& manager = w.create("ShopManager");
    Binder on{&manager.add<ShopManager>()};
    addGooglePlayManager(w);
    // `addGooglePlayManager` returns nothing, so the object is fetched by the name it was created
    // with. If that name changes, `play` stays empty and the ranking button silently does nothing.
    auto* board = w.findObject("GooglePlayManager");
    eng::Ref<GooglePlayManager> play(board ? board->get<GooglePlayManager>() : nullptr);

    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();
    background(w, canvas);
    topBar(w, canvas, on, play);
    itemScreen(w, canvas, on);
    skillScreen(w, canvas, on);
    emblemScreen(w, canvas);
    auto* skills = canvas.child("SkillPanel");
    auto* emblem = canvas.child("EmblemPanel");
    // Both are looked up by name first and the pointers kept, so the sidebar gets the same objects
    // after they have been switched off.
    skills->setActive(false);
    emblem->setActive(false);
    sidebar(w, canvas, on, {canvas.child("ItemPanel"), skills, emblem});
    adPopup(w, canvas, on);
    helpPopup(w, canvas, on);
    setupPopup(w, canvas, on);
    exitPopup(w, canvas, on);
}

}  // namespace talvo::scenes
