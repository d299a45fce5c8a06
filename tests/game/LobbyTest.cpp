// The lobby: first visit, pop-ups, options and their sounds, the back key
// and the quit prompt, the developer's edit mode, the counters, and the way
// into a run.
#include <climits>

#include "game/LobbyFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {
class Lobby : public LobbyTest {};
// The quit prompt is left out because it may sit over an open pop-up, while these three exclude
// one another.
const char* const kPopups[3] = {"ADpanel", "HelpPanel", "SetupPanel"};
}

TEST_F(Lobby, FirstVisitOpensTheHelpOnItsHeroPageOnlyOnce) {
    enterWithoutSave();
    // Entering clears the flag in memory at once. The help still opens, so the lobby has to act on
    // the old value before it is lost.
    EXPECT_FALSE(db->FirstPlayer);
    EXPECT_TRUE(shown("HelpPanel"));
    EXPECT_FALSE(shown("ADpanel"));
    EXPECT_FALSE(shown("SetupPanel"));
    EXPECT_FALSE(shown("ExitPanel"));
    EXPECT_TRUE(shown("HelpPanel/Help/ChampionPanel"));
    EXPECT_FALSE(shown("HelpPanel/Help/TierPanel"));
    EXPECT_TRUE(shop->ChampionbuttonOutline->enabled());
    EXPECT_FALSE(shop->TierbuttonOutline->enabled());

    // The cleared flag reaches the file with the next save, not before.
    EXPECT_FALSE(exists(savePath()));
    tap("HelpPanel/Help/CloseButton");
    // Start is what triggers the save. Closing the help alone is not expected to write the file.
    tap("StartButton");
    h->step();
    EXPECT_EQ(nlohmann::json::parse(readSave())["firstPlayer"], false);

    // The record outlives the scene change, so this entry sees a returning player without reading
    // the flag from a new app start.
    reenter();
    for (auto* p : kPopups) EXPECT_FALSE(shown(p)) << p;
    EXPECT_TRUE(shown("HelpPanel/Help/TierPanel")) << "later entries start on the tier page";
    EXPECT_FALSE(shown("HelpPanel/Help/ChampionPanel"));
}

TEST_F(Lobby, PopUpsOpenOneAtATimeFromTheirButtons) {
    enter();
    struct Case {
        const char* button;
        const char* panel;
        const char* close;
    };
    const Case cases[] = {{"UpPanel/ADButton", "ADpanel", "ADpanel/adPanel/CloseButton"},
                          {"UpPanel/HelpButton", "HelpPanel", "HelpPanel/Help/CloseButton"},
                          {"UpPanel/SetupButton", "SetupPanel", "SetupPanel/Setup/CloseButton"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.panel);
        tap(c.button);
        // Comparing each panel with the expected one checks both halves at once: the chosen panel
        // is open and the other two are closed.
        for (auto* p : kPopups) EXPECT_EQ(shown(p), std::string(p) == c.panel) << p;
        tap(c.close);
        for (auto* p : kPopups) EXPECT_FALSE(shown(p)) << p;
    }

    // Opening one while another is open replaces it; any close closes all.
    shop->HelpOpen();
    shop->SetupOpen();
    EXPECT_FALSE(shown("HelpPanel"));
    EXPECT_TRUE(shown("SetupPanel"));
    shop->adPanelOpen();
    EXPECT_FALSE(shown("SetupPanel"));
    EXPECT_TRUE(shown("ADpanel"));
    // The ad panel is the one open here, so calling the help's close shows that the close handlers
    // are not tied to their own panel.
    shop->HelpClose();
    for (auto* p : kPopups) EXPECT_FALSE(shown(p)) << p;
}

TEST_F(Lobby, HelpTabsSwitchPagesAndTheChoiceSurvivesClosing) {
    enter();
    tap("UpPanel/HelpButton");
    EXPECT_TRUE(shown("HelpPanel/Help/TierPanel"));
    // Button 1 is the hero page and button 0 the tier page. The outline of the chosen button is
    // switched along with its page.
    tap("HelpPanel/Help/ButtonCom/1");
    EXPECT_TRUE(shown("HelpPanel/Help/ChampionPanel"));
    EXPECT_FALSE(shown("HelpPanel/Help/TierPanel"));
    EXPECT_TRUE(shop->ChampionbuttonOutline->enabled());
    EXPECT_FALSE(shop->TierbuttonOutline->enabled());

    tap("HelpPanel/Help/CloseButton");
    tap("UpPanel/HelpButton");
    EXPECT_TRUE(shown("HelpPanel/Help/ChampionPanel"));

    tap("HelpPanel/Help/ButtonCom/0");
    EXPECT_TRUE(shown("HelpPanel/Help/TierPanel"));
    EXPECT_FALSE(shown("HelpPanel/Help/ChampionPanel"));
    EXPECT_TRUE(shop->TierbuttonOutline->enabled());
    EXPECT_FALSE(shop->ChampionbuttonOutline->enabled());
}

TEST_F(Lobby, OptionButtonsSetTheRecordAndShowOneMarkOfEachPair) {
    enter();
    // Taken before any option changes, so the comparison at the end shows that tapping the buttons
    // wrote nothing to disk.
    const std::string file = readSave();
    tap("UpPanel/SetupButton");
    struct Case {
        int button;
        bool PlayerDatabase::*field;
        bool value;
    };
    // Within each pair the second tap undoes the first, so both directions are covered. The
    // symmetry pair runs the other way round: its odd button, 7, sets true, where 1, 3 and 5 set
    // false.
    const Case cases[] = {{1, &PlayerDatabase::BGMvalue, false},  {0, &PlayerDatabase::BGMvalue, true},
                          {3, &PlayerDatabase::SfxValue, false},  {2, &PlayerDatabase::SfxValue, true},
                          {5, &PlayerDatabase::Arrow, false},     {4, &PlayerDatabase::Arrow, true},
                          {7, &PlayerDatabase::Symmetry, true},   {6, &PlayerDatabase::Symmetry, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        tap("SetupPanel/Setup/ButtonCom/" + std::to_string(c.button));
        EXPECT_EQ(db->*c.field, c.value);
        // Flipping the lowest bit gives the other button of a pair: 5 becomes 4 and 4 becomes 5.
        // This relies on pairs starting at even numbers.
        int partner = c.button ^ 1;
        EXPECT_TRUE(shown("SetupPanel/Setup/ButtonCom/" + std::to_string(c.button) + "/Image"));
        EXPECT_FALSE(shown("SetupPanel/Setup/ButtonCom/" + std::to_string(partner) + "/Image"));
    }
    EXPECT_EQ(readSave(), file) << "changed options wait for the next save";
}

TEST_F(Lobby, StoredOptionsAreAppliedOnEntry) {
    struct Case {
        bool bgm, sfx, arrow, symmetry;
    };
    for (Case c : {Case{true, true, true, false}, Case{false, false, false, true}}) {
        SCOPED_TRACE(c.bgm);
        enter({{"bGMvalue", c.bgm}, {"sfxValue", c.sfx}, {"arrow", c.arrow}, {"symmetry", c.symmetry}});
        // Buttons come in pairs, with the even one marking "on" for music, effects and arrow but
        // "off" for symmetry. The first case gives marks on 0, 2, 4 and 6, and the second on 1, 3,
        // 5 and 7.
        const bool marks[8] = {c.bgm, !c.bgm, c.sfx, !c.sfx, c.arrow, !c.arrow, !c.symmetry, c.symmetry};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(shown("SetupPanel/Setup/ButtonCom/" + std::to_string(i) + "/Image"), marks[i]) << i;
        // Each entry builds a new harness with an empty call list, so the count is 1 for both
        // cases and does not add up.
        EXPECT_EQ(musicCalls("play"), 1) << "the music starts even when muted";
        EXPECT_FLOAT_EQ(musicVolume(), c.bgm ? 0.8f : 0.f);
        EXPECT_FLOAT_EQ(sound->SoundVolume, c.sfx ? 1.f : 0.f);
    }
}

TEST_F(Lobby, MusicOffAndOnChangesOnlyTheVolume) {
    enter();
    // The music already started on entry, so the count is compared with this value and not with
    // zero.
    int played = musicCalls("play");
    shop->BGMOff();
    EXPECT_FLOAT_EQ(musicVolume(), 0);
    shop->BGMOn();
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f);
    EXPECT_EQ(musicCalls("play"), played) << "the music keeps its place";
    EXPECT_EQ(musicCalls("stop"), 0);
    EXPECT_TRUE(sound->BGM->playing());

    shop->SFXOff();
    EXPECT_FLOAT_EQ(sound->SoundVolume, 0);
    shop->SFXOn();
    EXPECT_FLOAT_EQ(sound->SoundVolume, 1);
}

TEST_F(Lobby, HeldBackKeyKeepsTheQuitPromptUp) {
    enter();
    tap("UpPanel/SetupButton");
    // The key goes down here and stays down until the explicit keyUp below, which the middle of
    // the test depends on.
    h->key(eng::Key::Escape);
    h->step();
    EXPECT_TRUE(shown("ExitPanel"));
    EXPECT_TRUE(shown("SetupPanel")) << "the prompt sits over an open pop-up";

    // Closing the prompt by its handler does not release the key, so the next frame sees back held
    // and opens it again.
    shop->ExiteNo();
    EXPECT_FALSE(shown("ExitPanel"));
    h->step();
    EXPECT_TRUE(shown("ExitPanel")) << "still held: back again";

    // The key must be up before No is tapped. Otherwise the following frames would reopen the
    // prompt and the last check would fail.
    h->input().keyUp(eng::Key::Escape);
    tap("ExitPanel/Card/No");
    h->step(2);
    EXPECT_FALSE(shown("ExitPanel"));

    // A phone's back button, one frame long.
    h->input().backPressed();
    h->step();
    EXPECT_TRUE(shown("ExitPanel"));
    EXPECT_FALSE(h->world.quitRequested());
    tap("ExitPanel/Card/Yes");
    EXPECT_TRUE(h->world.quitRequested());
}

TEST_F(Lobby, BackKeyDoesNothingWhereTheSceneTurnsItOff) {
    enter();
    shop->backKeyAsksToQuit = false;
    h->key(eng::Key::Escape);
    h->step(2);
    EXPECT_FALSE(shown("ExitPanel"));
}

// Edit mode adds 100000 gold on each entry, but sets the emblem level and best score to fixed
// values. So gold grows from 5 to 100005 and then 200005, while 9 and later 8 both become 6.
TEST_F(Lobby, EditModeRaisesGoldAndSetsTierAndScoreAtEveryEntry) {
    enter({{"gold", 5}, {"emblemLv", 9}, {"bestScore", 99999}});
    EXPECT_EQ(db->Gold, 5) << "off by default";
    // Set on the live record, which survives reenter. Calling enter again would start a new
    // harness from a save file instead.
    db->EditMode = true;
    reenter();
    EXPECT_EQ(db->Gold, 100005);
    EXPECT_EQ(db->EmblemLv, 6);
    EXPECT_EQ(db->BestScore, 8350);
    EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), "100,005");
    EXPECT_EQ(text("EmblemPanel/EmblemTitle"), "Diamond");
    // Moved off 6 again, to show that the level is set on later entries too and not just the first
    // time.
    db->EmblemLv = 8;
    reenter();
    EXPECT_EQ(db->Gold, 200005);
    EXPECT_EQ(db->EmblemLv, 6);

    // Adding 100000 to this would pass the largest int, so the sum has to stop at INT_MAX.
    db->Gold = INT_MAX - 10;
    reenter();
    EXPECT_EQ(db->Gold, INT_MAX) << "no wrap to a negative balance";
}

TEST_F(Lobby, GoldAndAdButtonFollowTheRecordEveryFrame) {
    enter({{"gold", 12500}});
    EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), "12,500");
    EXPECT_TRUE(shown("ADpanel/adPanel/adButton0On"));
    EXPECT_FALSE(shown("ADpanel/adPanel/adButton0Off"));

    // What an ad reward writes shows without any call.
    db->Gold = 15500;
    // This flag swaps the two looks of the first ad button: the On widget hides and the Off widget
    // takes its place.
    db->GoldPlusAd = true;
    h->step();
    EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), "15,500");
    EXPECT_FALSE(shown("ADpanel/adPanel/adButton0On"));
    EXPECT_TRUE(shown("ADpanel/adPanel/adButton0Off"));
}

TEST_F(Lobby, StartSavesStopsTheMusicAndEntersARun) {
    enter({{"gold", 900}});
    tap("UpPanel/SetupButton");
    tap("SetupPanel/Setup/ButtonCom/7");
    tap("SetupPanel/Setup/CloseButton");
    // Written straight to the record, as a purchase would leave it, so finding it in the file
    // shows that Start saves the whole record and not just the options.
    db->ItemBuy[3] = true;
    tap("StartButton");
    // Checked before the next step, while the lobby is still loaded: the stop comes from the tap
    // itself, and the scene changes a frame later.
    EXPECT_EQ(musicCalls("stop"), 1);
    h->step();
    EXPECT_EQ(h->world.sceneName(), "Stage");
    auto saved = nlohmann::json::parse(readSave());
    EXPECT_EQ(saved["symmetry"], true);
    EXPECT_EQ(saved["itemBuy"][3], true);
    EXPECT_EQ(saved["gold"], 900);
}

TEST_F(Lobby, AdAndLeaderboardButtonsReachTheirServices) {
    // Afterwards the world goes before the clients it still points at.
    struct Restore {
        // A reference to the fixture's harness, so the destructor can drop the world first. As a
        // local object it also runs when an ASSERT leaves the test early, which keeps the global
        // clients and network state from leaking into other tests.
        std::unique_ptr<eng::Harness>& h;
        ~Restore() {
            h.reset();
            eng::AdClient::set(std::make_unique<eng::ScriptedAds>());
            eng::GameServices::set(std::make_unique<eng::ScriptedGameServices>());
            eng::Network::reachability = eng::Reachability::NotReachable;
        }
    } restore{h};
    auto adClient = std::make_unique<eng::ScriptedAds>();
    auto* ads = adClient.get();
    eng::AdClient::set(std::move(adClient));
    auto gameClient = std::make_unique<eng::ScriptedGameServices>();
    auto* games = gameClient.get();
    eng::GameServices::set(std::move(gameClient));
    // The clients and the network state are all in place before the lobby is entered, so its
    // managers start with them.
    eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
    enter({{"gold", 100}, {"bestScore", 4200}});
    h->step();

    tap("UpPanel/ADButton");
    tap("ADpanel/adPanel/adButton1");
    ASSERT_EQ(ads->videoShows, 1);
    // Reports the video as watched to the end. The reward is 3000, so 100 gold becomes 3,100 on
    // the counter once the frames have run.
    ads->finishVideo(true);
    h->step(2);
    EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), "3,100");

    tap("ADpanel/adPanel/adButton0On");
    ASSERT_EQ(ads->videoShows, 2);
    ads->finishVideo(true);
    h->step(2);
    EXPECT_TRUE(db->GoldPlusAd);
    EXPECT_TRUE(shown("ADpanel/adPanel/adButton0Off"));
    tap("ADpanel/adPanel/adButton0Off");
    EXPECT_EQ(ads->videoShows, 2) << "the stand-by look does nothing";
    tap("ADpanel/adPanel/CloseButton");

    // Signed out, the board button signs in and then shows the board.
    tap("UpPanel/RankButton");
    // The sign-in is answered on a later frame and the board opens from that answer, so one tap
    // gives one sign-in and one show.
    h->step(2);
    EXPECT_EQ(games->signIns, 1);
    EXPECT_EQ(games->leaderboardShows, 1);
    tap("UpPanel/RankButton");
    h->step();
    // Already signed in, the second tap goes straight to the board and the sign-in count stays at
    // 1.
    EXPECT_EQ(games->signIns, 1);
    EXPECT_EQ(games->leaderboardShows, 2);
    ASSERT_FALSE(games->posted.empty());
    // The posted value is the best score loaded from the save file, which nothing in this test has
    // changed.
    EXPECT_EQ(games->posted.back().second, 4200);
}
