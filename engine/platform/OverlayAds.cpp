/*
 * Plays ads as timed overlay panels. A handle's load() decides at once from `fill` and the network
 * state; show() spends that load and opens a panel whose AdCountdown ticks on each update. The
 * countdown reports back through onDone and onClosed, which the handles turn into ad events. Panel
 * and handle have separate lifetimes, so these callbacks check a weak token before touching the
 * handle.
 */
#include "engine/platform/OverlayAds.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/LocalGameServices.h"
#include "engine/platform/Network.h"
#include "engine/platform/OverlayPanel.h"
#include "engine/ui/Widgets.h"

namespace eng {

namespace {

bool online() { return Network::reachability != Reachability::NotReachable; }

// Opens the ad panel with its countdown; the panel removes itself on close.
AdCountdown& openAdPanel(float seconds, bool rewarded) {
    World& w = World::current();
    // The close button starts hidden and the countdown shows it at 0. The countdown sits on the
    // root, so destroying its object takes the whole panel along.
    OverlayPanel p = openOverlayPanel(w, "AdOverlay", nullptr, false);
    auto& c = p.root->add<AdCountdown>();
    p.close->get<Button>()->addListener([ref = Ref<AdCountdown>(&c)] {
        if (auto* k = ref.get()) k->closeNow();
    });
    c.secondsLeft = seconds;
    c.rewarded = rewarded;
    c.body = Ref<Text>(p.body);
    c.close = Ref<Object>(p.close);
    p.title->text = "광고";
    if (rewarded) {
        Object& skip = w.create("Skip", p.root->child("Panel"));
        auto& rt = skip.add<RectTransform>();
        rt.anchor = {1, 1};
        rt.pivot = {1, 1};
        rt.anchoredPosition = {-40, -40};
        rt.size = {300, 100};
        auto& img = skip.add<Image>();
        img.color = {1, 1, 1, 0.15f};
        skip.add<Button>().addListener([ref = Ref<AdCountdown>(&c)] {
            if (auto* k = ref.get()) k->closeNow();
        });
        Object& label = w.create("Label", &skip);
        label.add<RectTransform>().size = {300, 100};
        auto& t = label.add<Text>();
        t.text = "건너뛰기";
        t.size = 44;
        c.skip = Ref<Object>(&skip);
    }
    p.body->text = c.bodyText();
    return c;
}

}  // namespace

// ------------------------------------------------------------ countdown

std::string AdCountdown::bodyText() const {
    if (done) return rewarded ? "보상 지급 완료" : "";
    // Rounded up, so 4.2 shows 5 and 0.3 shows 1: 0 is not shown while time remains.
    int left = int(std::ceil(secondsLeft));
    if (rewarded) return "보상까지 " + std::to_string(left) + "초";
    return std::to_string(left) + "초 후 닫을 수 있습니다";
}

void AdCountdown::onUpdate() {
    if (done || closed_ || away_) return;
    secondsLeft -= Time::unscaledDelta();
    if (secondsLeft <= 0) {
        secondsLeft = 0;
        // Set before the text is rebuilt and before any close, since both read it: bodyText()
        // changes its wording and closeNow() reports a full view.
        done = true;
        if (auto* s = skip.get()) s->setActive(false);
        if (auto* c = close.get()) c->setActive(true);
        if (onDone) onDone();
    }
    if (auto* b = body.get()) b->text = bodyText();
}

void AdCountdown::closeNow() {
    // Skip, close and the back key can all lead here; only the first call destroys the panel and
    // runs onClosed.
    if (closed_) return;
    closed_ = true;
    destroy(object());
    if (onClosed) onClosed(!done);
}

// ------------------------------------------------------------ handles

class OverlayAds::Video : public RewardedVideo {
public:
    explicit Video(OverlayAds& o) : owner(o) {}
    void load(const std::string&) override {
        if (showing) return;
        if (owner.fill && online()) {
            loaded = true;
            raise(AdEvent::Loaded);
        } else {
            raise(AdEvent::FailedToLoad, {online() ? "no fill" : "offline", "", 0});
        }
    }
    bool isLoaded() const override { return loaded; }
    void show() override {
        if (!loaded || showing) return;
        // One load pays for one show: the next show() does nothing until this panel is closed and
        // load() succeeds again.
        loaded = false;
        showing = true;
        AdCountdown& c = openAdPanel(owner.videoSeconds, true);
        // The panel can outlive this handle: call back only while it exists.
        c.onDone = [this, alive = std::weak_ptr<char>(token)] {
            if (!alive.expired()) raise(AdEvent::Rewarded, {"", "reward", 1});
        };
        // Runs after a skip as well, so Closed alone means no reward, while a full view raises
        // Rewarded first.
        c.onClosed = [this, alive = std::weak_ptr<char>(token)](bool) {
            if (alive.expired()) return;
            showing = false;
            raise(AdEvent::Closed);
        };
        raise(AdEvent::Opening);
        raise(AdEvent::Started);
    }

    OverlayAds& owner;
    bool loaded = false, showing = false;
    // The value is unused: the token dies with the handle, which expires the weak copies held by
    // the panel's callbacks.
    std::shared_ptr<char> token = std::make_shared<char>(0);
};

class OverlayAds::Screen : public Interstitial {
public:
    explicit Screen(OverlayAds& o) : owner(o) {}
    void load() override {
        if (!gone && owner.fill && online()) {
            loaded = true;
            raise(AdEvent::Loaded);
        } else {
            raise(AdEvent::FailedToLoad, {gone ? "destroyed" : online() ? "no fill" : "offline", "", 0});
        }
    }
    bool isLoaded() const override { return loaded && !gone; }
    void show() override {
        // Unlike a video, this handle can load again while its panel is open, but show() is
        // ignored until that panel is gone.
        if (!isLoaded() || panel.get()) return;
        loaded = false;
        AdCountdown& c = openAdPanel(owner.interstitialSeconds, false);
        panel = Ref<AdCountdown>(&c);
        c.onClosed = [this, alive = std::weak_ptr<char>(token)](bool) {
            if (alive.expired()) return;
            raise(AdEvent::Closed);
        };
        raise(AdEvent::Opening);
    }
    void destroy() override {
        gone = true;
        loaded = false;
    }
    bool destroyed() const override { return gone; }

    OverlayAds& owner;
    bool loaded = false, gone = false;
    Ref<AdCountdown> panel;
    std::shared_ptr<char> token = std::make_shared<char>(0);
};

// Defined here, where Video is a complete type, because destroying the unique_ptr member needs it.
OverlayAds::OverlayAds() = default;
OverlayAds::~OverlayAds() = default;

RewardedVideo& OverlayAds::rewardedVideo() {
    if (!video_) video_ = std::make_unique<Video>(*this);
    return *video_;
}

std::unique_ptr<Interstitial> OverlayAds::createInterstitial(const std::string&) {
    // The handle keeps a reference to this client, so the client must exist whenever the handle
    // loads or shows.
    return std::make_unique<Screen>(*this);
}

void installDesktopServices() {
    AdClient::set(std::make_unique<OverlayAds>());
    GameServices::set(std::make_unique<LocalGameServices>());
}

}  // namespace eng
