/*
 * Loads the stage with a chosen shared record and checks the run that is built from it: the
 * control layout, cool times, skill values, item effects and options. Most tests write the record
 * in StageRun's set-up callback, which runs between two loads of the scene, and read the objects
 * and the record after the second load. The last test goes without StageRun and lets a save file,
 * or the lack of one, decide the layout. Label texts and edge markers are checked only after a
 * frame has run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AdsFixture.h"
#include "HeroFixture.h"
#include "game/state/SaveData.h"
#include "engine/platform/Screen.h"
#include "scenes/Parts.h"

using namespace eng;
using herotest::StageRun;

namespace {
// A missing parent or child gives an empty name, so the comparison fails with a readable message
// instead of a crash.
std::string childName(Object* o, int i) {
    Object* c = o ? o->childAt(i) : nullptr;
    return c ? c->name : "";
}
}  // namespace

// The letters in the names cross over: the R stick comes with the L buttons, and the L stick with
// the R buttons. Symmetry off puts the stick on the right, symmetry on puts it on the left.
TEST(HeroSetup, SymmetryPairsTheControlsCrosswise) {
    struct Case {
        bool symmetry;
        const char *stick, *buttons, *otherStick, *otherButtons;
        bool stickOnRight;
    };
    const Case cases[] = {
        {false, "joyStickR(Clone)", "SkillButtonComL(Clone)", "joyStickL(Clone)", "SkillButtonComR(Clone)", true},
        {true, "joyStickL(Clone)", "SkillButtonComR(Clone)", "joyStickR(Clone)", "SkillButtonComL(Clone)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symmetry);
        StageRun run([&](talvo::PlayerDatabase& db) { db.Symmetry = c.symmetry; });
        Object* canvas = run.canvas();
        // Places among the canvas's children matter here: the stick must be the first child and
        // the buttons the fourth.
        EXPECT_EQ(childName(canvas, 0), c.stick);
        EXPECT_EQ(childName(canvas, 3), c.buttons);
        // child() finds hidden objects too, so null means the other pair is not there at all,
        // rather than switched off.
        EXPECT_EQ(canvas->child(c.otherStick), nullptr);
        EXPECT_EQ(canvas->child(c.otherButtons), nullptr);
        // The controller's flag is the opposite of the record's: false in the record becomes true
        // here.
        EXPECT_FALSE(run.ctrl()->symmetry == c.symmetry);
        // The two sit in opposite lower corners.
        float stickX = run.h.centerOf(canvas->child(c.stick)).x;
        float buttonsX = run.h.centerOf(canvas->child(std::string(c.buttons) + "/Button4")).x;
        float mid = float(Screen::width) / 2;
        EXPECT_EQ(stickX > mid, c.stickOnRight);
        EXPECT_EQ(buttonsX > mid, !c.stickOnRight);
        EXPECT_LT(run.h.centerOf(canvas->child(c.stick)).y, float(Screen::height) / 2);
    }
}

TEST(HeroSetup, ControlsStayPutAndWorkAfterTheFirstFrames) {
    StageRun run;
    run.h.step(3);
    // Other HUD parts may reorder themselves on their first frame, but the
    // stick stays under everything.
    EXPECT_EQ(childName(run.canvas(), 0), "joyStickR(Clone)");
    auto* ctrl = run.canvas()->child("SkillButtonComL(Clone)");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->activeInScene());
    for (int i = 0; i < 5; ++i) {
        Object* b = ctrl->child("Button" + std::to_string(i));
        ASSERT_NE(b, nullptr);
        for (const char* part : {"Blue", "Grey", "HitQ", "Text"}) EXPECT_NE(b->child(part), nullptr) << i << part;
        EXPECT_NE(b->get<PointerEvents>(), nullptr);
    }
}

// The set-up leaves values of an earlier run in the record, so the checks show that a new run
// overwrites them: charge 3 becomes 100, gold 50 and score 70 become 0.
TEST(HeroSetup, NoItemsAndLevelZero) {
    StageRun run([](talvo::PlayerDatabase& db) {
        db.StaticStack = 3;
        db.InGameGold = 50;
        db.InGameScore = 70;
    });
    auto* db = run.db;
    // The base values that the cases of the next test are reduced from.
    EXPECT_EQ(db->CoolTime, (std::vector<float>{5, 7, 6, 18, 0.7f}));
    EXPECT_FLOAT_EQ(db->QskillAbil, 1);
    EXPECT_FLOAT_EQ(run.skills()->EskillDistance, db->EskillDistance[0]);
    EXPECT_FLOAT_EQ(run.stick()->PlayerMovingSpeed, 2.0f);
    EXPECT_EQ(db->StaticStack, 100);
    EXPECT_TRUE(db->FrozenStack);
    EXPECT_EQ(db->InGameGold, 0);
    EXPECT_EQ(db->InGameScore, 0);
    auto* sm = run.skills();
    EXPECT_FALSE(sm->FrozenBool || sm->StaticBool || sm->HydraBool);
    auto* ctrl = run.ctrl();
    ASSERT_EQ(ctrl->ItemBox.size(), 3u);
    for (auto& b : ctrl->ItemBox) EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(ctrl->GrimGrey->activeSelf());
    EXPECT_TRUE(ctrl->AngerGrey->activeSelf());
    EXPECT_FALSE(ctrl->ProjectileShiled);
    EXPECT_EQ(ctrl->EmblemTitle.size(), 10u);
    EXPECT_EQ(ctrl->EmblemTitle[9], "Challenger");
    ASSERT_EQ(ctrl->tier.size(), 10u);
    // The tiers must be in the order of the emblem's children, because they are reached by index.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ctrl->tier[size_t(i)].get(), ctrl->Emblem->childAt(i));
    EXPECT_FALSE(ctrl->GameOverPanel->activeSelf());
    EXPECT_FALSE(ctrl->Grimsus->activeSelf());
    EXPECT_FALSE(ctrl->Angel->activeSelf());
    EXPECT_TRUE(ctrl->Arrow->activeSelf());
    EXPECT_TRUE(ctrl->co->enabled());
    // The label's text is checked after a frame, not straight after the load.
    run.h.step();
    EXPECT_EQ(ctrl->StaticText->text, "100");
}

TEST(HeroSetup, BoughtItemsAndSkillLevels) {
    struct Case {
        std::vector<int> items;
        std::vector<int> levels;
        std::vector<float> cool;
        float abil, speed;
    };
    // Item 2 takes 1, 1, 2 and 3 off the first four cool times. The second skill's level takes off
    // 1 at level 1, 1.5 at level 2 and 2.5 at level 4. In the third row 7 - 1 - 1 gives 5, while
    // the others drop from 5, 6 and 18 to 4, 4 and 15. The fifth stays at 0.7. Level 3 of the
    // first skill gives a factor of 1.8, level 4 gives 2, and item 0 raises the speed from 2 to
    // 2.5.
    const Case cases[] = {
        {{2}, {0, 4, 0, 0}, {4, 3.5f, 4, 15, 0.7f}, 1, 2.0f},
        {{}, {0, 4, 0, 0}, {5, 4.5f, 6, 18, 0.7f}, 1, 2.0f},
        {{0, 2}, {3, 1, 2, 4}, {4, 5, 4, 15, 0.7f}, 1.8f, 2.5f},
        {{0}, {4, 2, 4, 0}, {5, 5.5f, 6, 18, 0.7f}, 2, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.levels));
        StageRun run([&](talvo::PlayerDatabase& db) {
            for (int i : c.items) db.ItemBuy[size_t(i)] = true;
            db.SkillLv = c.levels;
        });
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(run.db->CoolTime[size_t(i)], c.cool[size_t(i)]) << i;
        EXPECT_FLOAT_EQ(run.db->QskillAbil, c.abil);
        // The third skill's level is used directly as the index into the distance table.
        EXPECT_FLOAT_EQ(run.skills()->EskillDistance, run.db->EskillDistance[size_t(c.levels[2])]);
        EXPECT_FLOAT_EQ(run.stick()->PlayerMovingSpeed, c.speed);
    }
}

TEST(HeroSetup, EffectItemsSwitchOnTheirButtonsAndEffects) {
    StageRun run([](talvo::PlayerDatabase& db) {
        for (int i : {1, 4, 5, 6, 7}) db.ItemBuy[size_t(i)] = true;
    });
    auto* sm = run.skills();
    EXPECT_TRUE(sm->FrozenBool);
    EXPECT_TRUE(sm->StaticBool);
    EXPECT_TRUE(sm->HydraBool);
    auto* ctrl = run.ctrl();
    // activeInScene also needs every parent to be on, so it proves more than the activeSelf used
    // for the hidden case.
    for (auto& b : ctrl->ItemBox) EXPECT_TRUE(b->activeInScene());
    EXPECT_FALSE(ctrl->GrimGrey->activeSelf());
    EXPECT_FALSE(ctrl->AngerGrey->activeSelf());
    EXPECT_TRUE(ctrl->ProjectileShiled);
    // The charge label is the static item's button.
    run.db->StaticStack = 40;
    // The start of a run sets the charge to 100, so 40 is written after the load, and a frame must
    // pass before the label shows it.
    run.h.step();
    EXPECT_EQ(ctrl->StaticText->text, "40");
    EXPECT_EQ(&ctrl->StaticText->object(), run.canvas()->child("ItemButtonCom/Button0/Text"));
}

// The fixture turns the option on by default, and NoItemsAndLevelZero checks that side.
TEST(HeroSetup, ArrowFollowsItsOption) {
    StageRun run([](talvo::PlayerDatabase& db) { db.Arrow = false; });
    EXPECT_FALSE(run.ctrl()->Arrow->activeSelf());
}

namespace {
// The real scene with the hero moved in the scene data before his creation.
void buildShiftedStage(World& w) {
    talvo::scenes::addPlayerDatabase(w);
    talvo::scenes::addSaveManager(w);
    talvo::scenes::addSoundManager(w);
    talvo::scenes::buildStage(w);
    // Away from the origin, so that keeping the place and being put at (0, 0) can be told apart.
    w.findObject("Player")->transform.localPosition = {3, -2};
}
}  // namespace

TEST(HeroSetup, EditModeKeepsTheScenePositionAndTurnsTheHitAreaOff) {
    // Registered before StageRun is built, as its second load asks for the scene by this name.
    World::registerScene("StageShifted", buildShiftedStage);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        StageRun run([&](talvo::PlayerDatabase& db) { db.EditMode = edit; }, "StageShifted");
        // A normal run moves the hero to the origin, and edit mode leaves him at (3, -2).
        EXPECT_EQ(run.heroPos(), edit ? Vec2(3, -2) : Vec2(0, 0));
        EXPECT_EQ(run.ctrl()->co->enabled(), !edit);
        EXPECT_EQ(run.ctrl()->co.get(), run.player()->get<CircleCollider>());
        EXPECT_TRUE(run.ctrl()->co->isTrigger);
    }
}

TEST(HeroScene, NamedObjectsAndMarkers) {
    StageRun run;
    for (const char* path : {"Player/PlayerObject", "Player/FirePos", "Player/Arrow", "Pack/SkillPack",
                             "Pack/EnemyPack", "EnemyPos/PimLaserPos", "Canvas/GoldCom", "Canvas/NowStage",
                             "Canvas/PauseButton"})
        EXPECT_NE(run.h.world.findObject(path), nullptr) << path;
    // The panels are hidden; child() walks hidden objects too.
    for (const char* path : {"GameOverPanel/RestartButton", "GameOverPanel/LobbyButton", "GameOverPanel/GoldPlusText",
                             "GameOverPanel/Score", "GameOverPanel/Gold", "GameOverPanel/EmblemTitle"})
        EXPECT_NE(run.canvas()->child(path), nullptr) << path;
    EXPECT_EQ(run.player()->tag, "PLAYER");
    EXPECT_EQ(run.h.world.objectsWithTag("WALL").size(), 4u);
    Object* now = run.canvas()->child("NowStage");
    EXPECT_EQ(now->transform.childCount(), 9);
    for (const char* b : {"ResumeButton", "RestartButton", "LobbyButton"})
        EXPECT_NE(run.canvas()->child(std::string("PausePanel/") + b)->get<Button>(), nullptr) << b;

    // On the first frame the edge markers move to the screen's edge midpoints.
    Screen::width = 1000;
    Screen::height = 1000;
    // Loaded again because the markers take their places on a scene's first frame, which must see
    // the new screen size.
    run.h.load("Stage");
    run.h.step();
    auto at = [&](const char* m) { return run.h.world.findObject(std::string("EnemyPos/") + m)->transform.position(); };
    // The view stays 10 units high, so a square screen is also 10 wide and all four edges lie 5
    // from the centre.
    EXPECT_NEAR(at("TopPos").y, 5, 1e-4);
    EXPECT_NEAR(at("DownPos").y, -5, 1e-4);
    EXPECT_NEAR(at("RightPos").x, 5, 1e-4);
    EXPECT_NEAR(at("LeftPos").x, -5, 1e-4);
    EXPECT_NEAR(at("TopPos").x, 0, 1e-4);
    // The size is global and would carry over to later tests. The checks above are EXPECTs, so a
    // failed one still gets here.
    Screen::width = 1920;
    Screen::height = 1080;
}

// A first launch has no save file: its layout puts the stick under the left
// thumb. A stored choice is the player's and stays as it was.
TEST(HeroSetup, AFirstRunPutsTheStickOnTheLeftAndAStoredChoiceStays) {
    // With stored false no file is written and symmetry is not used.
    struct Case {
        const char* name;
        bool stored, symmetry;
        bool stickOnLeft;
    };
    const Case cases[] = {{"first run", false, false, true},
                          {"stored: stick on the right", true, false, false},
                          {"stored: stick on the left", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the scene is loaded, so that the load finds this folder's save, or none, and
        // not one left on the machine.
        talvo::adstest::TempDataDir data("layout");
        if (c.stored) {
            talvo::SaveData d;
            d.skillLv.assign(4, 0);
            d.itemBuy.assign(8, false);
            d.symmetry = c.symmetry;
            std::filesystem::create_directories(data.dir / "JsonFolder");
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before the scene is loaded.
            std::ofstream(data.dir / "JsonFolder" / "JsonSaveFile.txt") << talvo::toJson(d);
        }
        talvo::registerGame();
        // A bare harness, because StageRun writes Symmetry itself and would hide the choice made
        // at launch.
        Harness h;
        h.load("Stage");
        h.step();
        Object* canvas = h.world.findObject("Canvas");
        Object* stick = canvas->child("joyStickL(Clone)");
        // Either stick is accepted here, as the side is judged by its position on the screen and
        // not by its name.
        if (!stick) stick = canvas->child("joyStickR(Clone)");
        ASSERT_NE(stick, nullptr);
        float mid = float(Screen::width) / 2;
        EXPECT_EQ(h.centerOf(stick).x < mid, c.stickOnLeft);
        Object* buttons = canvas->child(c.stickOnLeft ? "SkillButtonComR(Clone)" : "SkillButtonComL(Clone)");
        ASSERT_NE(buttons, nullptr) << "the buttons on the other side";
        // More than half of the way from the middle to the edge: on a screen 1920 wide, beyond 480
        // from the middle at 960.
        EXPECT_GT(std::abs(h.centerOf(buttons).x - mid), mid / 2);
    }
}
