/*
 * Loads and shows a shared rewarded video and an interstitial, and turns their events into
 * rewards, music changes and the move to the stage. onCreate subscribes the handlers and starts
 * the first loads; after that, closing either ad starts loading its successor. The VideoShow
 * methods note the wanted reward in adInt, and OnAdRewarded reads it when the video pays out. An
 * interstitial is replaced rather than reused, so its subscriptions are moved along with it.
 */
#include "game/services/GoogleAdmobManager.h"

#include "game/sound/SoundManager.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveManager.h"

namespace talvo {

namespace {
using Handler = void (GoogleAdmobManager::*)(const eng::AdEventArgs&);

// Handlers hold a weak reference: the client's video outlives any one
// manager, and a manager torn down with its world never unsubscribes.
int bind(eng::AdEvents& events, eng::AdEvent e, GoogleAdmobManager& self, Handler h) {
    return events.subscribe(e, [ref = eng::Ref<GoogleAdmobManager>(&self), h](const eng::AdEventArgs& args) {
        if (auto* m = ref.get()) (m->*h)(args);
    });
}
}  // namespace

void GoogleAdmobManager::onCreate() {
    // The extra copy returns before it touches the ad client. Its ad and screenAd stay null, so
    // its onDestroy has nothing to unsubscribe.
    if (instance.get() && instance.get() != this) {
        eng::destroy(object());
        return;
    }
    object().keepAcrossScenes();
    instance = eng::Ref<GoogleAdmobManager>(this);

    findSystems();

    auto& client = eng::AdClient::current();
    client.initialize(appId);
    ad = &client.rewardedVideo();
    // Handlers go on before the first load, so that load's result already has a receiver.
    subscribeVideo();
    LoadAd();
    newScreen();
    LoadScreen();
}

// Also looked up again before use, in case a scene builds this manager
// before the systems it talks to.
void GoogleAdmobManager::findSystems() {
    if (!database.get()) database = eng::find<PlayerDatabase>();
    if (!save.get()) save = eng::find<SaveManager>();
    if (!sm.get()) sm = eng::find<SoundManager>();
}

void GoogleAdmobManager::subscribeVideo() {
    using E = eng::AdEvent;
    // Assigning here drops any earlier ids without unsubscribing them, so this must run once per
    // manager; onCreate is the place.
    videoSubs_ = {
        bind(*ad, E::Loaded, *this, &GoogleAdmobManager::OnAdLoaded),
        bind(*ad, E::FailedToLoad, *this, &GoogleAdmobManager::OnAdFailedToLoad),
        bind(*ad, E::Opening, *this, &GoogleAdmobManager::OnAdOpening),
        bind(*ad, E::Started, *this, &GoogleAdmobManager::OnAdStarted),
        bind(*ad, E::Rewarded, *this, &GoogleAdmobManager::OnAdRewarded),
        bind(*ad, E::Closed, *this, &GoogleAdmobManager::OnAdClosed),
        bind(*ad, E::LeavingApplication, *this, &GoogleAdmobManager::OnAdLeavingApplication),
    };
}

void GoogleAdmobManager::newScreen() {
    // This has to come before the move: the stored ids belong to the current screenAd, and once
    // that pointer is empty unsubscribeScreen could no longer reach it.
    unsubscribeScreen();
    retiredScreen_ = std::move(screenAd);
    screenAd = std::shared_ptr<eng::Interstitial>(eng::AdClient::current().createInterstitial(screenId));
    using E = eng::AdEvent;
    auto& s = *screenAd;
    screenSubs_ = {
        bind(s, E::Loaded, *this, &GoogleAdmobManager::HandleOnAdLoaded),
        bind(s, E::FailedToLoad, *this, &GoogleAdmobManager::HandleOnAdFailedToLoad),
        bind(s, E::Opening, *this, &GoogleAdmobManager::HandleOnAdOpening),
        bind(s, E::Closed, *this, &GoogleAdmobManager::HandleOnAdClosed),
        bind(s, E::LeavingApplication, *this, &GoogleAdmobManager::HandleOnAdLeavingApplication),
    };
}

void GoogleAdmobManager::unsubscribeScreen() {
    if (screenAd)
        for (int id : screenSubs_) screenAd->unsubscribe(id);
    screenSubs_.clear();
}

void GoogleAdmobManager::onDestroy() {
    if (ad)
        for (int id : videoSubs_) ad->unsubscribe(id);
    videoSubs_.clear();
    unsubscribeScreen();
}

void GoogleAdmobManager::onUpdate() {
    // Refreshed every update and false until the first one, so before that no ad is shown on
    // request.
    InternetCheck = eng::Network::reachability != eng::Reachability::NotReachable;
    retiredScreen_.reset();
}

void GoogleAdmobManager::LoadAd() {
    if (ad) ad->load(unitId);
}

void GoogleAdmobManager::LoadScreen() {
    // A client may refuse to reload a destroyed handle: then a fresh one.
    if (!screenAd || screenAd->destroyed()) newScreen();
    screenAd->load();
}

void GoogleAdmobManager::ScreenCtrl() {
    int r = eng::Random::range(0, 3);
    // Only a draw of 0 with the network up tries the interstitial. If it is not ready, a load
    // starts for a later run and the stage opens at once, so the player does not wait for an ad.
    if (r == 0 && InternetCheck) {
        if (screenAd && screenAd->isLoaded()) {
            // "Stage" follows when the interstitial closes.
            screenAd->show();
            return;
        }
        LoadScreen();
    }
    eng::loadScene("Stage");
}

void GoogleAdmobManager::VideoShow0() {
    // Set before the early returns, so even a press that shows nothing changes which reward the
    // next payout gives.
    adInt = 0;
    findSystems();
    PlayerDatabase* db = database.get();
    // GoldPlusAd is a flag, not a count: while one doubling is pending, a second video would add
    // nothing, so none is shown.
    if (!InternetCheck || !db || db->GoldPlusAd) return;
    if (ad && ad->isLoaded()) {
        ad->show();
        if (auto* s = sm.get()) s->BGMmute();
    } else {
        // This press only starts a load; the player has to press again once the video is ready.
        LoadAd();
    }
}

void GoogleAdmobManager::VideoShow1() {
    adInt = 1;
    findSystems();
    if (!InternetCheck) return;
    if (ad && ad->isLoaded()) {
        ad->show();
        if (auto* s = sm.get()) s->BGMmute();
    } else {
        LoadAd();
    }
}

void GoogleAdmobManager::WantScene(const std::string& name) { eng::loadScene(name); }

void GoogleAdmobManager::OnAdLoaded(const eng::AdEventArgs&) { eng::Log::line("OnAdLoaded"); }

void GoogleAdmobManager::OnAdFailedToLoad(const eng::AdEventArgs&) {
    findSystems();
    PlayerDatabase* db = database.get();
    // Music comes back only if the player's setting has it on.
    if (db && db->BGMvalue)
        if (auto* s = sm.get()) s->BGMOn();
    eng::Log::line("광고 소진");
}

void GoogleAdmobManager::OnAdOpening(const eng::AdEventArgs&) { eng::Log::line("OnAdOpening"); }

void GoogleAdmobManager::OnAdStarted(const eng::AdEventArgs&) { eng::Log::line("OnAdStarted"); }

void GoogleAdmobManager::OnAdRewarded(const eng::AdEventArgs&) {
    findSystems();
    PlayerDatabase* db = database.get();
    if (!db) return;
    if (adInt != 0) {
        db->Gold = saturatingAdd(db->Gold, 3000);
        eng::Log::line("adInt 는 1");
    } else {
        db->GoldPlusAd = true;
        eng::Log::line("adInt 는 0");
    }
    // Saved at once, so the reward does not depend on a later save. Without a database the method
    // has already returned and nothing is written.
    if (auto* s = save.get()) s->Save();
}

void GoogleAdmobManager::OnAdClosed(const eng::AdEventArgs&) {
    findSystems();
    LoadAd();
    PlayerDatabase* db = database.get();
    if (db && db->BGMvalue)
        if (auto* s = sm.get()) s->BGMOn();
}

void GoogleAdmobManager::OnAdLeavingApplication(const eng::AdEventArgs&) { eng::Log::line("OnAdLeavingApplication"); }

void GoogleAdmobManager::HandleOnAdLoaded(const eng::AdEventArgs&) {}
void GoogleAdmobManager::HandleOnAdFailedToLoad(const eng::AdEventArgs&) {}
void GoogleAdmobManager::HandleOnAdOpening(const eng::AdEventArgs&) {}
void GoogleAdmobManager::HandleOnAdLeavingApplication(const eng::AdEventArgs&) {}

void GoogleAdmobManager::HandleOnAdClosed(const eng::AdEventArgs&) {
    eng::Log::line("전면광고 로드");
    // Destroying the handle makes LoadScreen build a new one. The old object moves to
    // retiredScreen_ and survives until the next update, because this handler is still running
    // inside its event.
    if (screenAd) screenAd->destroy();
    LoadScreen();
    // This is the scene change that ScreenCtrl left out when it showed the ad.
    eng::loadScene("Stage");
}

}  // namespace talvo
