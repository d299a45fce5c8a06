#pragma once
// A lobby-like scene with the long-lived systems and the ad manager, the
// scripted ad client and a private data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/services/ButtonPlus.h"
#include "game/services/GoogleAdmobManager.h"
#include "game/sound/SoundManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"
#include "scenes/Parts.h"
#include "scenes/ServicesParts.h"
#include "ProcessTag.h"

namespace talvo::adstest {

inline void registerAdsLobby() {
    talvo::registerGame();
    eng::World::registerScene("AdsLobby", [](eng::World& w) {
        scenes::addPlayerDatabase(w);
        scenes::addSaveManager(w);
        scenes::addSoundManager(w);
        scenes::addGoogleAdmobManager(w);
        w.create("AdButtons").add<ButtonPlus>();
    });
}

// A private data folder for the test's saves; removed afterwards.
struct TempDataDir {
    std::filesystem::path dir;
    explicit TempDataDir(const std::string& tag) {
        dir = std::filesystem::temp_directory_path() / ("talvo_" + tag + "_" + testtools::processTag());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::Storage::setDataDir(dir.string());
    }
    ~TempDataDir() {
        eng::Storage::setDataDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Seeds the random numbers so that the next Random::range(0, 3) is `r`.
inline void seedForRoll(int r) {
    for (uint64_t s = 1;; ++s) {
        eng::Random::seed(s);
        if (eng::Random::range(0, 3) == r) {
            eng::Random::seed(s);
            return;
        }
    }
}

// Leaves a fresh scripted client behind once the test's world is gone (the
// world's interstitials still point at the client until then).
struct FreshAdClientAfter {
    ~FreshAdClientAfter() { eng::AdClient::set(std::make_unique<eng::ScriptedAds>()); }
};

class AdsTest : public ::testing::Test {
protected:
    FreshAdClientAfter restore;
    TempDataDir data{"ads"};
    eng::ScriptedAds* ads = nullptr;
    eng::Harness h;

    void SetUp() override {
        auto client = std::make_unique<eng::ScriptedAds>();
        ads = client.get();
        eng::AdClient::set(std::move(client));
        eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
        registerAdsLobby();
    }
    void TearDown() override {
        eng::Network::reachability = eng::Reachability::NotReachable;
    }
    // Loads the lobby and runs one frame, so the connection has been checked
    // and the first loads have been answered.
    void startLobby() {
        h.load("AdsLobby");
        h.step();
    }
    GoogleAdmobManager& admob() { return *eng::World::current().find<GoogleAdmobManager>(); }
    PlayerDatabase& db() { return *eng::World::current().find<PlayerDatabase>(); }
    ButtonPlus& buttons() { return *eng::World::current().find<ButtonPlus>(); }
};

}  // namespace talvo::adstest
