/*
 * Passes lobby actions on to the game services client, which onCreate initializes and activates. A
 * successful sign-in goes straight on to the leaderboard, which posts the best score before it
 * opens.
 */
#include "game/services/GooglePlayManager.h"

#include "game/state/PlayerDatabase.h"

namespace talvo {

void GooglePlayManager::onCreate() {
    database = eng::find<PlayerDatabase>();
    auto& client = eng::GameServices::current();
    client.initialize();
    client.setDebugLog(true);
    client.activate();
}

void GooglePlayManager::OnLogin() {
    auto& client = eng::GameServices::current();
    // A player already signed in gets no second sign-in, and so no leaderboard from this call
    // either.
    if (client.signedIn()) return;
    // The answer can come after a scene change: only a live manager goes on.
    client.signIn([self = eng::Ref<GooglePlayManager>(this)](bool ok) {
        if (auto* m = self.get(); m && ok) m->OnShowLeaderBoard();
    });
}

void GooglePlayManager::OnShowLeaderBoard() {
    auto& client = eng::GameServices::current();
    // Without a database nothing is posted, but the board still opens.
    if (PlayerDatabase* db = database.get()) client.postScore(int64_t(db->BestScore), leaderboardId, [](bool) {});
    client.showLeaderboard();
}

void GooglePlayManager::OnAddAchievement() {
    eng::GameServices::current().reportProgress(leaderboardId, 100.0, [](bool) {});
}

void GooglePlayManager::OnShowAchievement() {}

void GooglePlayManager::OnLogOut() { eng::GameServices::current().signOut(); }

}  // namespace talvo
