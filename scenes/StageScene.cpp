// The "Stage" scene: the camera, the walled arena, the pooled-copy packs, the
// edge markers, the HUD and, last, the hero (whose controller finds the
// managers and the HUD at its creation).
#include <string>

#include "engine/Engine.h"
#include "game/hud/FadeWithRoot.h"
#include "game/player/HeroPose.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/TestCamera.h"
#include "game/player/TestPosion.h"
#include "game/skills/ItemEffects.h"
#include "scenes/Artwork.h"
#include "scenes/LobbyArt.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

namespace art = ::talvo::art;  // the run's sprites and widgets
// The lobby's pictures: an item, a skill or a tier looks the same everywhere.
namespace lobby = ::talvo::scenes::art;

using eng::Color;
using eng::Object;
using eng::Shape;
using eng::Vec2;

// The view: 10 units high, 16:9 (about 17.8 units wide).
constexpr float kViewHalfHeight = 5;
// Half extents suit a scene centred on the origin: edges lie at plus and minus these values. The
// float literal 16.f keeps the division from truncating: 5 * 16 / 9 gives about 8.89.
constexpr float kViewHalfWidth = kViewHalfHeight * 16.f / 9.f;
constexpr float kWallThickness = 0.3f;

void buildCamera(eng::World& w) {
    auto& o = w.create("Main Camera");
    auto& cam = o.add<eng::Camera>();
    // The orthographic size is half the view's height, so the half height goes in unchanged: 5
    // shows 10 units.
    cam.orthographicSize = kViewHalfHeight;
    cam.background = art::kBackground;
}

void buildArena(eng::World& w) {
    auto& arena = w.create("Arena");
    // The extra 0.4 lets the floor reach 0.2 past the view on each side, so no strip of background
    // shows along the screen's edge.
    art::spriteObject(w, "Floor", &arena, {}, Shape::Rect, {2 * kViewHalfWidth + 0.4f, 2 * kViewHalfHeight + 0.4f},
                      art::kFloor, art::kFloorOrder);
    auto& grid = w.create("Grid", &arena);
    // Lines fall on whole units and stop short of the walls: the outermost stand at x = 8 and y =
    // 4, while the walls' inner faces are at about 8.59 and 4.7. A change of view size needs new
    // loop bounds, because these are not derived from it.
    for (int x = -8; x <= 8; ++x)
        art::spriteObject(w, "Line", &grid, {float(x), 0}, Shape::Rect, {0.025f, 2 * kViewHalfHeight}, art::kGridLine,
                          art::kGridOrder);
    for (int y = -4; y <= 4; ++y)
        art::spriteObject(w, "Line", &grid, {0, float(y)}, Shape::Rect, {2 * kViewHalfWidth, 0.025f}, art::kGridLine,
                          art::kGridOrder);
    auto& mark = art::spriteObject(w, "CentreMark", &arena, {}, Shape::Ring, {3.2f, 3.2f},
                                   Color::hex(0x8FB4FF, 0.07f), art::kGridOrder);
    mark.get<eng::SpriteRenderer>()->sprite.thickness = 0.03f;

    // Walls just inside the screen edges; projectiles burst on them.
    struct Side {
        const char* name;
        // The centre of the wall and its full extents, not half extents; the collider and the
        // sprite both take the same size.
        Vec2 at, size;
    };
    // Wall centres sit half a thickness inside the view, so the outer faces land exactly on its
    // edges: hy = 5 - 0.15 = 4.85, and the top wall covers y from 4.7 to 5.
    const float hx = kViewHalfWidth - kWallThickness / 2, hy = kViewHalfHeight - kWallThickness / 2;
    // Each wall runs the full width or height of the view, so neighbours overlap in the corners
    // and leave no gap for a shot to slip through.
    const Side sides[4] = {
        {"TopWall", {0, hy}, {2 * kViewHalfWidth, kWallThickness}},
        {"DownWall", {0, -hy}, {2 * kViewHalfWidth, kWallThickness}},
        {"RightWall", {hx, 0}, {kWallThickness, 2 * kViewHalfHeight}},
        {"LeftWall", {-hx, 0}, {kWallThickness, 2 * kViewHalfHeight}},
    };
    for (const Side& s : sides) {
        auto& wall = w.create(s.name, &arena);
        wall.tag = "WALL";
        wall.transform.localPosition = s.at;
        auto& box = wall.add<eng::BoxCollider>();
        box.size = s.size;
        box.isTrigger = true;
        art::sprite(wall, Shape::Rect, s.size, Color::hex(0x0D1322), art::kWallOrder);
        // A thin glowing line on the wall's inner edge.
        bool horizontal = s.size.x > s.size.y;
        // The sign of the wall's centre tells which way the arena lies: the top wall at y = 4.85
        // gets {0, -1}, the left one at negative x gets {1, 0}.
        Vec2 inward = horizontal ? Vec2{0, s.at.y > 0 ? -1.f : 1.f} : Vec2{s.at.x > 0 ? -1.f : 1.f, 0};
        // This offset is local to the wall. For the top wall it is {0, -0.15}, which puts the line
        // at y = 4.85 - 0.15 = 4.7, straddling the inner face.
        Vec2 edge = inward * (kWallThickness / 2);
        Vec2 lineSize = horizontal ? Vec2{s.size.x, 0.04f} : Vec2{0.04f, s.size.y};
        art::spriteObject(w, "Edge", &wall, edge, Shape::Rect, lineSize, art::kWallGlow, art::kWallOrder + 1, true);
    }
}

void buildMarkers(eng::World& w) {
    // Both packs start as empty parents without components of their own.
    auto& pack = w.create("Pack");
    w.create("SkillPack", &pack);
    w.create("EnemyPack", &pack);

    auto& pos = w.create("EnemyPos");
    pos.add<TestPosion>();
    // Where the markers end up on a 16:9 screen; the first frame puts them
    // on the actual screen's edges.
    w.create("TopPos", &pos).transform.localPosition = {0, kViewHalfHeight};
    w.create("DownPos", &pos).transform.localPosition = {0, -kViewHalfHeight};
    w.create("RightPos", &pos).transform.localPosition = {kViewHalfWidth, 0};
    w.create("LeftPos", &pos).transform.localPosition = {-kViewHalfWidth, 0};
    // Unlike the four edge markers, this one gets no starting position here.
    w.create("PimLaserPos", &pos);
}

// --------------------------------------------------------------- HUD

constexpr Vec2 kCentre{0.5f, 0.5f};
// The layout size that the HUD's offsets and sizes are written for. It has the same 16:9 shape as
// the view.
constexpr Vec2 kFullScreen{1920, 1080};

void buildItemButtons(eng::World& w, Object& canvas) {
    auto& com = art::uiObject(w, "ItemButtonCom", canvas, {0, 1}, {40, -64}, {440, 140});
    com.get<eng::RectTransform>()->pivot = {0, 1};
    // Static charge, shield, angel: the shop's own pictures of those items.
    const int items[3] = {4, 6, 7};
    for (int i = 0; i < 3; ++i) {
        auto& b = art::imageObject(w, "Button" + std::to_string(i), com, {0, 1}, {70 + 140.f * float(i), -70},
                                   {120, 120}, Shape::RoundRect, Color::hex(0x1A2238, 0.85f));
        auto& icon = art::uiObject(w, "Icon", b, kCentre, {}, {104, 104});
        lobby::itemPicture(w, icon, items[i], 104);
        auto& t = art::textObject(w, "Text", b, {1, 0}, {-34, 24}, {90, 44}, "", 34);
        auto& text = *t.get<eng::Text>();
        text.bold = true;
        text.outline = true;
        text.align = eng::Align::Right;
        auto& grey = art::imageObject(w, "Grey", b, kCentre, {}, {120, 120}, Shape::RoundRect,
                                      Color::hex(0x06080E, 0.7f));
        grey.setActive(false);
    }
}

void buildPauseButton(eng::World& w, Object& canvas) {
    auto& b = art::imageObject(w, "PauseButton", canvas, {1, 1}, {-96, -96}, {128, 128}, Shape::RoundRect,
                               Color::hex(0x1A2238, 0.85f), true);
    b.add<eng::Button>();
    for (float x : {-18.f, 18.f})
        art::imageObject(w, "Bar", b, kCentre, {x, 0}, {20, 58}, Shape::RoundRect, art::kTextLight);
}

// The tier a new stage earns: the lobby's emblem of that tier with its name.
void buildStageEmblems(eng::World& w, Object& canvas) {
    auto& now = art::uiObject(w, "NowStage", canvas, kCentre, {0, 200}, {320, 360});
    for (int s = 0; s < 9; ++s) {
        // Stage s earns tier s + 1.
        // The stage manager fades the emblem's own (undrawn) image; the
        // picture and its name follow it.
        auto& e = art::imageObject(w, "Stage" + std::to_string(s), now, kCentre, {}, {320, 360}, Shape::None,
                                   Color(1, 1, 1, 0));
        // The name above the picture, clear of the middle where the hero
        // usually stands.
        auto& picture = art::uiObject(w, "Picture", e, kCentre, {0, -20}, {250, 250});
        lobby::emblemPicture(w, picture, s + 1, 250);
        auto& name = art::textObject(w, "Name", e, kCentre, {0, 150}, {420, 64}, lobby::kTierNames[s + 1], 48,
                                     lobby::tierColor(s + 1));
        name.get<eng::Text>()->bold = true;
        name.get<eng::Text>()->outline = true;
        e.add<FadeWithRoot>();
        e.setActive(false);
    }
}

void buildGameOverPanel(eng::World& w, Object& canvas) {
    auto& panel = art::imageObject(w, "GameOverPanel", canvas, kCentre, {}, kFullScreen, Shape::Rect, art::kDim, true);
    art::imageObject(w, "Box", panel, kCentre, {}, {980, 760}, Shape::RoundRect, art::kPanel);
    // A won run's own look over the same box: a gold rim, a warm card and a
    // gold title with stars. The hero shows it in place of "Title".
    auto& won = art::imageObject(w, "WonLook", panel, kCentre, {}, {996, 776}, Shape::RoundRect,
                                 Color::hex(0xFFC83D));
    art::imageObject(w, "Card", won, kCentre, {}, {972, 752}, Shape::RoundRect, Color::hex(0x2A2140, 0.98f));
    art::imageObject(w, "Band", won, kCentre, {0, 300}, {972, 150}, Shape::Rect, Color::hex(0xFFC83D, 0.14f));
    for (float x : {-400.f, 400.f})
        art::imageObject(w, "Star", won, kCentre, {x, 300}, {70, 70}, Shape::Star, Color::hex(0xFFE27A));
    auto& wonTitle = art::textObject(w, "Title", won, kCentre, {0, 300}, {720, 110}, "모든 스테이지 클리어!", 72,
                                     Color::hex(0xFFD54A));
    wonTitle.get<eng::Text>()->bold = true;
    won.setActive(false);
    auto& title = art::textObject(w, "Title", panel, kCentre, {0, 300}, {900, 110}, "게임 오버", 84,
                                  Color::hex(0xFF6B6B));
    title.get<eng::Text>()->bold = true;

    art::textObject(w, "ScoreLabel", panel, kCentre, {60, 150}, {220, 70}, "점수", 44, Color::hex(0xA9B3CC));
    art::textObject(w, "GoldLabel", panel, kCentre, {60, 40}, {220, 70}, "골드", 44, Color::hex(0xA9B3CC));
    auto& score = art::textObject(w, "Score", panel, kCentre, {290, 150}, {320, 80}, "0", 56);
    score.get<eng::Text>()->bold = true;
    auto& gold = art::textObject(w, "Gold", panel, kCentre, {290, 40}, {320, 80}, "0", 56, Color::hex(0xFFD54A));
    gold.get<eng::Text>()->bold = true;

    // The ten tier images come first under "Emblem".
    auto& emblem = art::uiObject(w, "Emblem", panel, kCentre, {-240, 90}, {280, 280});
    for (int t = 0; t < 10; ++t) {
        auto& img = art::uiObject(w, "Tier" + std::to_string(t), emblem, kCentre, {}, {250, 250});
        lobby::emblemPicture(w, img, t, 250);
        img.setActive(false);
    }
    auto& tierTitle = art::textObject(w, "EmblemTitle", panel, kCentre, {-240, -90}, {360, 70}, "", 46);
    tierTitle.get<eng::Text>()->bold = true;

    art::button(w, "RestartButton", panel, kCentre, {-190, -270}, {320, 128}, "다시 시작", Color::hex(0x2F7DE1));
    art::button(w, "LobbyButton", panel, kCentre, {190, -270}, {320, 128}, "로비로", Color::hex(0x3A4660));
    auto& plus = art::textObject(w, "GoldPlusText", panel, kCentre, {290, -40}, {360, 60}, "골드 2배!", 38,
                                 art::kAccent);
    plus.get<eng::Text>()->bold = true;
}

void buildPausePanel(eng::World& w, Object& canvas) {
    auto& panel = art::imageObject(w, "PausePanel", canvas, kCentre, {}, kFullScreen, Shape::Rect, art::kDim, true);
    art::imageObject(w, "Box", panel, kCentre, {}, {640, 700}, Shape::RoundRect, art::kPanel);
    auto& title = art::textObject(w, "Title", panel, kCentre, {0, 250}, {600, 100}, "일시정지", 72);
    title.get<eng::Text>()->bold = true;
    art::button(w, "ResumeButton", panel, kCentre, {0, 90}, {440, 128}, "계속하기", Color::hex(0x23906A));
    art::button(w, "RestartButton", panel, kCentre, {0, -60}, {440, 128}, "다시 시작", Color::hex(0x2F7DE1));
    art::button(w, "LobbyButton", panel, kCentre, {0, -210}, {440, 128}, "로비로", Color::hex(0x3A4660));
    panel.setActive(false);
}

// The hero's controller puts the stick in front of these (child 0) and the
// skill buttons at sibling position 3, between the stage emblems and the
// item buttons.
void buildHud(eng::World& w) {
    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();
    // Though empty, this object holds a place in the sibling order. Once the stick is inserted at
    // 0, GoldCom is 1 and NowStage is 2, which makes position 3 the slot just before
    // ItemButtonCom. Removing it, or adding another child ahead of the item buttons, would put the
    // skill buttons in the wrong place.
    auto& goldCom = art::uiObject(w, "GoldCom", canvas, kCentre, {}, kFullScreen);
    (void)goldCom;
    buildStageEmblems(w, canvas);
    buildItemButtons(w, canvas);
    buildPauseButton(w, canvas);
    // The panels come after the other HUD parts so that their full-screen dim layers cover them.
    buildGameOverPanel(w, canvas);
    buildPausePanel(w, canvas);
}

// --------------------------------------------------------------- hero

void buildPlayer(eng::World& w) {
    auto& player = w.create("Player");
    player.tag = "PLAYER";
    player.add<eng::Body>();
    auto& hit = player.add<eng::CircleCollider>();
    hit.radius = 0.32f;
    hit.isTrigger = true;

    // The figure: a dark outline disc (its alpha fades the whole figure), a
    // cape on his back, the bright body, a dark visor chevron in front, two
    // hands.
    const art::HeroPart& outline = art::kHeroParts[0];
    auto& figure = w.create("PlayerObject", &player);
    art::sprite(figure, outline.shape, outline.size, outline.color, art::kHeroOrder);
    auto& ani = figure.add<eng::Animator>();
    for (const char* b : {"q", "e", "r", "run", "death", "rebirth", "default"}) ani.declare(b, false);
    addHeroPoses(ani);
    const int o = art::kHeroOrder;
    // The cast flash: a ring tinted and faded by the pose every frame, drawn
    // under the enemies so it never hides one.
    auto& flash = art::spriteObject(w, "Flash", &figure, {}, Shape::Ring, {1.7f, 1.7f}, Color(1, 1, 1),
                                    art::kFlashOrder, true);
    flash.get<eng::SpriteRenderer>()->sprite.thickness = 0.16f;
    flash.get<eng::SpriteRenderer>()->setAlpha(0);
    for (const art::HeroPart& p : art::kHeroParts) {
        if (&p == &outline) continue;
        art::spriteObject(w, p.name, &figure, p.at, p.shape, p.size, p.color, o + p.layer)
            .get<eng::SpriteRenderer>()
            ->sprite.corner = p.corner;
    }

    auto& fire = w.create("FirePos", &player);
    fire.transform.localPosition = {0, 0.65f};

    // A thin pointer ahead of him.
    auto& arrow = w.create("Arrow", &player);
    art::spriteObject(w, "Shaft", &arrow, {0, 1.12f}, Shape::Rect, {0.035f, 0.6f}, Color(1, 1, 1, 0.45f),
                      art::kArrowOrder);
    art::spriteObject(w, "Tip", &arrow, {0, 1.5f}, Shape::Triangle, {0.2f, 0.22f}, Color(1, 1, 1, 0.7f),
                      art::kArrowOrder);

    // The angel's revival figure: a soft glow, a halo and two wings.
    auto& angel = art::spriteObject(w, "Angel", &player, {}, Shape::Circle, {1.8f, 1.8f},
                                    Color::hex(0xFFE9A8, 0.3f), o + 3, true);
    art::spriteObject(w, "Halo", &angel, {0, 0.55f}, Shape::Ring, {0.5f, 0.5f}, Color::hex(0xFFE27A), o + 4, true);
    auto& wingL = art::spriteObject(w, "WingL", &angel, {-0.5f, 0.1f}, Shape::Triangle, {0.5f, 0.7f},
                                    Color::hex(0xFFF6D8, 0.85f), o + 3);
    wingL.transform.localRotation = 60;
    auto& wingR = art::spriteObject(w, "WingR", &angel, {0.5f, 0.1f}, Shape::Triangle, {0.5f, 0.7f},
                                    Color::hex(0xFFF6D8, 0.85f), o + 3);
    wingR.transform.localRotation = -60;
    // The figure turns while it is shown: a third of a turn a second.
    angel.add<AngelRotation>().zRotation = 2;

    // The shield's flash when it absorbs a hit.
    auto& grim = art::spriteObject(w, "GrimSus", &player, {}, Shape::Circle, {1.4f, 1.4f}, Color::hex(0x9FD8FF), o + 3,
                                   true);
    grim.get<eng::SpriteRenderer>()->setAlpha(0.5f);

    player.add<PlayerCtrl>();
    player.add<TestCamera>();
}

}  // namespace

// addSkillManager resolves its templates by name straight away, so registerSkillTemplates has to
// run before this function, or those skill pools stay empty. A new manager or HUD part that the
// hero's controller looks up belongs above buildPlayer.
void buildStage(eng::World& w) {
    buildCamera(w);
    buildArena(w);
    buildMarkers(w);
    buildHud(w);
    addUIManager(w);
    addBurstManager(w);
    addSkillManager(w);
    addStageManager(w);
    buildPlayer(w);
}

}  // namespace talvo::scenes
