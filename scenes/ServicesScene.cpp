#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "game/hud/Fps.h"
#include "game/hud/FpsToggle.h"
#include "game/services/GoogleAdmobManager.h"
#include "game/services/GooglePlayManager.h"
#include "scenes/ServicesParts.h"

namespace talvo::scenes {

namespace {
// The account identifiers are not kept in the sources: a build for the
// stores sets them in the environment; otherwise these placeholders (which
// no ad network or game service knows) are used.
std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

void addGoogleAdmobManager(eng::World& w) {
    auto& o = w.create("GoogleAdmobManager");
    auto& m = o.add<GoogleAdmobManager>();
    m.appId = setting("TALVO_AD_APP_ID", "test-app-0000000000000000");
    m.unitId = setting("TALVO_AD_REWARDED_ID", "test-rewarded-0000000000");
    m.screenId = setting("TALVO_AD_INTERSTITIAL_ID", "test-interstitial-000000");
}

void addGooglePlayManager(eng::World& w) {
    auto& o = w.create("GooglePlayManager");
    o.add<GooglePlayManager>().leaderboardId = setting("TALVO_LEADERBOARD_ID", "test-leaderboard-0000000");
}

void addFps(eng::World& w) {
    auto& o = w.create("Fps");
    auto& fps = o.add<Fps>();
    // Hidden until F1 asks for it (a diagnostic, not part of the HUD).
    fps.setEnabled(false);
    o.add<FpsToggle>().fps = eng::Ref<Fps>(&fps);
}

}  // namespace talvo::scenes
