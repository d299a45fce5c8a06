/*
 * Lets the game reach sign-in, scores and achievements through one abstract client, fetched with
 * current() and put in place with set(). Outcomes of requests come back through a Done callback
 * instead of a return value. The scripted client keeps its state in public fields, so a run can
 * steer it beforehand and read afterwards what was asked of it.
 */
#pragma once
// The game-services client: sign-in, leaderboard, achievements. Callbacks
// run on the main thread at step 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class GameServices {
public:
    using Done = std::function<void(bool success)>;
    // Clients are owned as unique_ptr<GameServices>, so they are deleted through this base.
    virtual ~GameServices() = default;
    virtual void initialize() = 0;  // default configuration
    virtual void setDebugLog(bool on) = 0;
    virtual void activate() = 0;    // the app's active social platform
    virtual bool signedIn() const = 0;
    virtual void signIn(Done done) = 0;
    virtual void postScore(int64_t score, const std::string& board, Done done) = 0;
    virtual void showLeaderboard() = 0;
    virtual void reportProgress(const std::string& id, double progress, Done done) = 0;
    virtual void signOut() = 0;

    static GameServices& current();
    static void set(std::unique_ptr<GameServices> s);
};

// Scripted stand-in: sign-in succeeds while `allowSignIn`; posts succeed
// while signed in.
class ScriptedGameServices : public GameServices {
public:
    bool allowSignIn = true;
    bool initialized = false, debugLog = false, active = false;
    // signedIn() reports this flag; signOut() clears it and leaves the counters and lists alone.
    bool signedInNow = false;
    int leaderboardShows = 0, signIns = 0;
    std::vector<std::pair<std::string, int64_t>> posted;
    std::vector<std::pair<std::string, double>> progress;

    void initialize() override { initialized = true; }
    void setDebugLog(bool on) override { debugLog = on; }
    void activate() override { active = true; }
    bool signedIn() const override { return signedInNow; }
    void signIn(Done done) override;
    void postScore(int64_t score, const std::string& board, Done done) override;
    // Counts the request even while signed out.
    void showLeaderboard() override { ++leaderboardShows; }
    void reportProgress(const std::string& id, double p, Done done) override;
    void signOut() override { signedInNow = false; }
};

}  // namespace eng
