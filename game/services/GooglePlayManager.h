#pragma once
// The leaderboard: sign-in, posting the best score and opening the
// leaderboard screen, from the lobby's buttons. The score is posted only
// when the player asks for the board. Failures are ignored silently; the
// sign-in state is the client's.
#include <string>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;

class GooglePlayManager : public eng::Behaviour<GooglePlayManager> {
public:
    eng::Ref<PlayerDatabase> database;
    // The leaderboard (also the achievement) identifier (scene data).
    std::string leaderboardId;

    void onCreate() override;

    void OnLogin();
    void OnShowLeaderBoard();
    void OnAddAchievement();
    void OnShowAchievement();
    void OnLogOut();
};

}  // namespace talvo
