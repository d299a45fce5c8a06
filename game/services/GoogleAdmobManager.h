#pragma once
// Rewarded videos and the interstitial on the way into a run. One instance
// lives for the whole app run; a second copy that a scene brings along
// destroys its own object at creation.
//
// Reward 0 doubles the gold of the next run that ends (GoldPlusAd), reward 1
// gives 3000 gold at once; the ad network's own reward amount is ignored.
// Every handler runs on the main thread: the ad client queues its events to
// step 1 of a frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SoundManager;
class SaveManager;

class GoogleAdmobManager : public eng::Behaviour<GoogleAdmobManager> {
public:
    static inline eng::Ref<GoogleAdmobManager> instance;

    eng::Ref<PlayerDatabase> database;
    eng::Ref<SoundManager> sm;
    eng::Ref<SaveManager> save;
    bool InternetCheck = false;
    // The client's one shared video; the client owns it.
    eng::RewardedVideo* ad = nullptr;
    // Account identifiers (scene data).
    std::string appId;
    std::string unitId;
    std::string screenId;
    int adInt = 0;
    std::shared_ptr<eng::Interstitial> screenAd;

    void onCreate() override;
    void onUpdate() override;
    void onDestroy() override;

    void ScreenCtrl();
    void VideoShow0();
    void VideoShow1();
    void LoadAd();
    void LoadScreen();
    void WantScene(const std::string& name);

    // Rewarded video.
    void OnAdLoaded(const eng::AdEventArgs& args);
    void OnAdFailedToLoad(const eng::AdEventArgs& args);
    void OnAdOpening(const eng::AdEventArgs& args);
    void OnAdStarted(const eng::AdEventArgs& args);
    void OnAdRewarded(const eng::AdEventArgs& args);
    void OnAdClosed(const eng::AdEventArgs& args);
    void OnAdLeavingApplication(const eng::AdEventArgs& args);
    // Interstitial.
    void HandleOnAdLoaded(const eng::AdEventArgs& args);
    void HandleOnAdFailedToLoad(const eng::AdEventArgs& args);
    void HandleOnAdOpening(const eng::AdEventArgs& args);
    void HandleOnAdClosed(const eng::AdEventArgs& args);
    void HandleOnAdLeavingApplication(const eng::AdEventArgs& args);

    // Subscriptions held on `ad` and `screenAd` (the twelve handlers).
    int subscribedHandlers() const { return int(videoSubs_.size() + screenSubs_.size()); }

private:
    void findSystems();
    void subscribeVideo();
    void newScreen();
    void unsubscribeScreen();

    std::vector<int> videoSubs_, screenSubs_;
    // A replaced interstitial may be the one whose event is being handled
    // right now; it is let go at the next update, not under its own feet.
    std::shared_ptr<eng::Interstitial> retiredScreen_;
};

}  // namespace talvo
