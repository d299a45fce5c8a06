#pragma once
// The game-services client on the desktop: one local player, always able to
// sign in; leaderboards and achievement progress live in a JSON file in the
// data folder ("leaderboard.json"), and the leaderboard screen is a
// full-screen panel (OverlayPanel.h) listing the top scores; its close
// button or the back key closes it.
//
// File: {"boards": {"<id>": [{"name": "...", "score": 123}, ...]},
//        "achievements": {"<id>": 100.0}}
// A board keeps each player's best score, highest first. A file that cannot
// be read counts as empty (and is replaced at the next post).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/platform/GameServices.h"

namespace eng {

class Object;

class LocalGameServices : public GameServices {
public:
    struct Entry {
        std::string name;
        int64_t score = 0;
    };
    // The local player's name on the boards.
    std::string player = "나";
    // Rows on the leaderboard screen.
    int shownRows = 10;

    void initialize() override;
    void setDebugLog(bool on) override { debug_ = on; }
    void activate() override {}
    bool signedIn() const override { return signedIn_; }
    void signIn(Done done) override;
    void postScore(int64_t score, const std::string& board, Done done) override;
    void showLeaderboard() override;
    void reportProgress(const std::string& id, double progress, Done done) override;
    void signOut() override { signedIn_ = false; }

    // The board's entries, best first.
    const std::vector<Entry>& board(const std::string& id);
    double achievement(const std::string& id);
    // Data folder + "/leaderboard.json".
    static std::string filePath();
    // The body text of the leaderboard screen.
    std::string screenText();

private:
    void load();
    void store();
    void note(const std::string& line) const;

    bool loaded_ = false, signedIn_ = false, debug_ = false;
    std::map<std::string, std::vector<Entry>> boards_;
    std::map<std::string, double> achievements_;
    std::string lastBoard_;
    Ref<Object> panel_;
};

}  // namespace eng
