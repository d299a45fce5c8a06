/*
 * Holds the current ad client and game-services object, and implements scripted versions of both
 * that count or record calls and take their outcomes from plain flags. Results are posted to the
 * World instead of being delivered inside the call, so callers hear them later. An ad goes through
 * load, then show, then finishVideo or closeInterstitial; those last two must be called from
 * outside, as a shown ad does not end by itself.
 */
#include "engine/core/World.h"
#include "engine/platform/Ads.h"
#include "engine/platform/GameServices.h"

namespace eng {

void AdEvents::raise(AdEvent e, AdEventArgs args) {
    // Delivered on the main thread at the next frame's first step; handlers
    // are looked up then, so an unsubscribed handler is not called.
    World::current().post([this, e, args, alive = std::weak_ptr<char>(alive_)] {
        // A queued event can outlive its sender, so the weak pointer is tested before any member
        // is read.
        if (alive.expired()) return;
        // A handler may subscribe or unsubscribe during the loop, so it walks a copy; the count
        // check skips one removed by an earlier handler.
        auto copy = handlers_;
        for (auto& [id, h] : copy)
            if (h.first == e && handlers_.count(id)) h.second(args);
    });
}

namespace {
std::unique_ptr<AdClient>& adSlot() {
    static std::unique_ptr<AdClient> c = std::make_unique<ScriptedAds>();
    return c;
}
std::unique_ptr<GameServices>& gsSlot() {
    static std::unique_ptr<GameServices> s = std::make_unique<ScriptedGameServices>();
    return s;
}
}  // namespace

AdClient& AdClient::current() { return *adSlot(); }
// Destroys the old client, so references taken from current() before this call must not be used
// after it. The new one must not be null, since current() dereferences it.
void AdClient::set(std::unique_ptr<AdClient> c) { adSlot() = std::move(c); }
GameServices& GameServices::current() { return *gsSlot(); }
void GameServices::set(std::unique_ptr<GameServices> s) { gsSlot() = std::move(s); }

class ScriptedAds::Video : public RewardedVideo {
public:
    explicit Video(ScriptedAds& o) : owner(o) {}
    void load(const std::string&) override {
        ++owner.videoLoads;
        if (owner.fill) {
            loaded = true;
            raise(AdEvent::Loaded);
        } else {
            raise(AdEvent::FailedToLoad, {"no fill", "", 0});
        }
    }
    bool isLoaded() const override { return loaded; }
    void show() override {
        if (!loaded) return;
        ++owner.videoShows;
        // One load pays for one show: isLoaded() is false from here until another load succeeds.
        loaded = false;
        showing = true;
        raise(AdEvent::Opening);
        raise(AdEvent::Started);
    }
    ScriptedAds& owner;
    bool loaded = false, showing = false;
};

class ScriptedAds::Screen : public Interstitial {
public:
    explicit Screen(ScriptedAds& o) : owner(o) {}
    ~Screen() override {
        // The owner keeps a bare pointer to the shown screen, so a dying screen clears it before
        // closeInterstitial() could follow it. The owner must therefore outlive its screens.
        if (owner.shownScreen_ == this) owner.shownScreen_ = nullptr;
    }
    void load() override {
        ++owner.interstitialLoads;
        if (owner.fill && !gone) {
            loaded = true;
            raise(AdEvent::Loaded);
        } else {
            raise(AdEvent::FailedToLoad, {"no fill", "", 0});
        }
    }
    bool isLoaded() const override { return loaded && !gone; }
    void show() override {
        if (!isLoaded()) return;
        ++owner.interstitialShows;
        loaded = false;
        owner.shownScreen_ = this;
        raise(AdEvent::Opening);
    }
    // A destroyed handle can be loaded again (the client allows it).
    void destroy() override { loaded = false; }
    bool destroyed() const override { return gone; }
    ScriptedAds& owner;
    bool loaded = false, gone = false;
};

ScriptedAds::ScriptedAds() = default;
ScriptedAds::~ScriptedAds() = default;

RewardedVideo& ScriptedAds::rewardedVideo() {
    if (!video_) video_ = std::make_unique<Video>(*this);
    return *video_;
}

std::unique_ptr<Interstitial> ScriptedAds::createInterstitial(const std::string&) {
    return std::make_unique<Screen>(*this);
}

void ScriptedAds::finishVideo(bool rewarded) {
    // Does nothing unless a video is showing, so a second call cannot reward twice.
    if (!video_ || !video_->showing) return;
    video_->showing = false;
    if (rewarded) video_->raise(AdEvent::Rewarded, {"", "coins", 1});
    video_->raise(AdEvent::Closed);
}

void ScriptedAds::closeInterstitial() {
    if (shownScreen_) {
        Screen* s = shownScreen_;
        shownScreen_ = nullptr;
        s->raise(AdEvent::Closed);
    }
}

void ScriptedGameServices::signIn(Done done) {
    ++signIns;
    // The answer is fixed now; changing allowSignIn before the callback runs does not alter it. A
    // refusal leaves an earlier sign-in standing.
    bool ok = allowSignIn;
    if (ok) signedInNow = true;
    World::current().post([done, ok] {
        if (done) done(ok);
    });
}

void ScriptedGameServices::postScore(int64_t score, const std::string& board, Done done) {
    // A score sent while signed out is dropped, not kept for later, and done receives false.
    bool ok = signedInNow;
    if (ok) posted.emplace_back(board, score);
    World::current().post([done, ok] {
        if (done) done(ok);
    });
}

void ScriptedGameServices::reportProgress(const std::string& id, double p, Done done) {
    bool ok = signedInNow;
    if (ok) progress.emplace_back(id, p);
    World::current().post([done, ok] {
        if (done) done(ok);
    });
}

}  // namespace eng
