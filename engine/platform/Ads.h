#pragma once
// The mobile advertising client as the game uses it: one shared rewarded
// video, interstitials made per unit id. Every event reaches its handlers on
// the main thread, at step 1 of a frame (World::post).
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

enum class AdEvent { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeavingApplication };

struct AdEventArgs {
    std::string message;   // failure reason
    std::string rewardType;
    double rewardAmount = 0;
};

using AdHandler = std::function<void(const AdEventArgs&)>;

// Handlers per event with ids for unsubscribing.
class AdEvents {
public:
    int subscribe(AdEvent e, AdHandler h) {
        handlers_[next_] = {e, std::move(h)};
        return next_++;
    }
    void unsubscribe(int id) { handlers_.erase(id); }
    // Queues the event to the next frame's step 1.
    void raise(AdEvent e, AdEventArgs args = {});
    size_t subscribed() const { return handlers_.size(); }

private:
    std::map<int, std::pair<AdEvent, AdHandler>> handlers_;
    int next_ = 1;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

class RewardedVideo : public AdEvents {
public:
    virtual ~RewardedVideo() = default;
    virtual void load(const std::string& unitId) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
};

class Interstitial : public AdEvents {
public:
    virtual ~Interstitial() = default;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;
};

class AdClient {
public:
    virtual ~AdClient() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual RewardedVideo& rewardedVideo() = 0;
    virtual std::unique_ptr<Interstitial> createInterstitial(const std::string& unitId) = 0;

    static AdClient& current();
    static void set(std::unique_ptr<AdClient> c);
};

// Scripted stand-in for headless runs and tests: loads succeed while `fill`
// is true; a shown video waits for finishVideo().
class ScriptedAds : public AdClient {
public:
    bool fill = true;
    std::string appId;
    int videoLoads = 0, videoShows = 0, interstitialLoads = 0, interstitialShows = 0;

    ScriptedAds();
    ~ScriptedAds() override;  // out of line: Video is complete only there
    void initialize(const std::string& id) override { appId = id; }
    RewardedVideo& rewardedVideo() override;
    std::unique_ptr<Interstitial> createInterstitial(const std::string& unitId) override;
    // Ends the video on screen: rewarded or closed early.
    void finishVideo(bool rewarded);
    // Closes the interstitial on screen.
    void closeInterstitial();

    class Video;
    class Screen;

private:
    std::unique_ptr<Video> video_;
    Screen* shownScreen_ = nullptr;
    friend class Screen;
};

}  // namespace eng
