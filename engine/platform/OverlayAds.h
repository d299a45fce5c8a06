#pragma once
// The ad client on the desktop: there is no ad network, so an ad is a
// full-screen "광고" panel with a countdown (OverlayPanel.h).
//
// - Loads succeed at once while the device is online and `fill` is set;
//   otherwise the handle reports FailedToLoad.
// - A rewarded video counts `videoSeconds` down; reaching 0 raises Rewarded
//   and shows the close button. The "건너뛰기" button closes it early, with
//   no reward. Either way Closed follows.
// - An interstitial counts `interstitialSeconds` down, then can be closed.
//   A destroyed interstitial cannot be loaded again: make a new one.
// - The back key does what it does over a phone's ad: nothing until the ad
//   may be closed, then it closes it (the panel's close button).
// - The countdown runs on unscaled time, so an ad plays out over a paused
//   game; it holds while the app is away (onPause), so no reward comes to
//   a player who did not watch. Events reach their handlers at step 1 of
//   the next frame, as with every ad client.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/platform/Ads.h"

namespace eng {

class Text;

class OverlayAds : public AdClient {
public:
    float videoSeconds = 5;
    float interstitialSeconds = 3;
    bool fill = true;
    std::string appId;

    OverlayAds();
    ~OverlayAds() override;
    void initialize(const std::string& id) override { appId = id; }
    RewardedVideo& rewardedVideo() override;
    std::unique_ptr<Interstitial> createInterstitial(const std::string& unitId) override;

    class Video;
    class Screen;

private:
    std::unique_ptr<Video> video_;
};

// The panel's clock. onDone runs when it reaches 0; onClosed(early) when the
// panel is closed, which also removes the panel.
class AdCountdown : public Behaviour<AdCountdown> {
public:
    float secondsLeft = 0;
    bool done = false;
    bool rewarded = false;  // a rewarded video (its texts differ)
    Ref<Text> body;
    Ref<Object> close, skip;
    std::function<void()> onDone;
    std::function<void(bool early)> onClosed;

    void onUpdate() override;
    // While the app is away the ad holds, as a phone's ad does.
    void onPause(bool paused) override { away_ = paused; }
    void closeNow();
    // The body text for the current state.
    std::string bodyText() const;

private:
    bool closed_ = false;
    bool away_ = false;
};

// Installs the desktop stand-ins of the ad and game-services clients.
void installDesktopServices();

}  // namespace eng
