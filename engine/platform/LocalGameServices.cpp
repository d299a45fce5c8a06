/*
 * Keeps one local player's scores and achievement progress in memory and mirrors them to a JSON
 * file. Reads and changes go through load(), which reads the file once and after that returns at
 * once; store() writes both tables back after a change. Posting and reporting need a signed-in
 * player, while board() and achievement() do not. The leaderboard screen is one panel, refreshed
 * if it is already open.
 */
#include "engine/platform/LocalGameServices.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/OverlayPanel.h"
#include "engine/platform/Storage.h"
#include "engine/ui/Widgets.h"

namespace eng {

namespace {
// Results reach the caller at step 1 of the next frame, as from any client.
void reply(const GameServices::Done& done, bool ok) {
    // The callback is copied into the posted task, so it outlives the caller's argument; with no
    // callback nothing is posted and no current World is needed.
    if (!done) return;
    World::current().post([done, ok] { done(ok); });
}
}  // namespace

std::string LocalGameServices::filePath() { return Storage::dataDir() + "/leaderboard.json"; }

void LocalGameServices::note(const std::string& line) const {
    if (debug_) Log::line("[services] " + line);
}

void LocalGameServices::initialize() {
    // Clearing the flag makes load() read the file again and drop the tables in memory; references
    // handed out by board() become invalid here.
    loaded_ = false;
    load();
}

void LocalGameServices::load() {
    if (loaded_) return;
    // Set before reading, so a missing or unreadable file is tried once and the tables then stay
    // empty until something is added or initialize() runs again.
    loaded_ = true;
    boards_.clear();
    achievements_.clear();
    auto text = Storage::readText(filePath());
    if (!text) return;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        note("leaderboard file unreadable; starting empty");
        return;
    }
    if (auto b = j.find("boards"); b != j.end() && b->is_object())
        for (auto& [id, rows] : b->items()) {
            if (!rows.is_array()) continue;
            // A row needs a string name and a whole-number score: one with 12.5 or no name is
            // skipped, and the next store() leaves it out of the file.
            auto& list = boards_[id];
            for (auto& r : rows)
                if (r.is_object() && r.value("name", nlohmann::json()).is_string() &&
                    r.value("score", nlohmann::json()).is_number_integer())
                    list.push_back({r["name"].get<std::string>(), r["score"].get<int64_t>()});
            std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
        }
    if (auto a = j.find("achievements"); a != j.end() && a->is_object())
        for (auto& [id, v] : a->items())
            if (v.is_number()) achievements_[id] = v.get<double>();
}

void LocalGameServices::store() {
    nlohmann::json j;
    j["boards"] = nlohmann::json::object();
    for (auto& [id, list] : boards_) {
        auto rows = nlohmann::json::array();
        for (auto& e : list) rows.push_back({{"name", e.name}, {"score", e.score}});
        j["boards"][id] = rows;
    }
    j["achievements"] = nlohmann::json::object();
    for (auto& [id, v] : achievements_) j["achievements"][id] = v;
    Storage::createDirectory(Storage::dataDir());
    if (!Storage::writeText(filePath(), j.dump(1)))
        note("leaderboard file not written");
}

void LocalGameServices::signIn(Done done) {
    signedIn_ = true;
    note("signed in as " + player);
    reply(done, true);
}

void LocalGameServices::postScore(int64_t score, const std::string& id, Done done) {
    if (!signedIn_) {
        note("score not posted: signed out");
        reply(done, false);
        return;
    }
    load();
    lastBoard_ = id;
    auto& list = boards_[id];
    // One entry per name: with 200 on the board, posting 150 changes nothing and 250 replaces it.
    // A different `player` name starts its own entry.
    auto mine = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.name == player; });
    if (mine == list.end())
        list.push_back({player, score});
    else if (score > mine->score)
        mine->score = score;
    // Stable, so on equal scores a new entry, added at the back, ranks below those already there.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    store();
    note("posted " + std::to_string(score) + " to " + id);
    reply(done, true);
}

void LocalGameServices::reportProgress(const std::string& id, double progress, Done done) {
    if (!signedIn_) {
        reply(done, false);
        return;
    }
    load();
    double& v = achievements_[id];
    // A new id starts at 0 and progress only rises: 40 followed by 25 stays 40.
    v = std::max(v, progress);
    store();
    reply(done, true);
}

const std::vector<LocalGameServices::Entry>& LocalGameServices::board(const std::string& id) {
    load();
    // An unknown id gets an empty board, which the next store() also writes.
    return boards_[id];
}

double LocalGameServices::achievement(const std::string& id) {
    load();
    auto it = achievements_.find(id);
    return it == achievements_.end() ? 0 : it->second;
}

std::string LocalGameServices::screenText() {
    if (!signedIn_) return "로그인이 필요합니다";
    load();
    // The board last posted to; else the first one on file.
    const std::vector<Entry>* list = nullptr;
    if (!lastBoard_.empty()) list = &boards_[lastBoard_];
    else if (!boards_.empty()) list = &boards_.begin()->second;
    if (!list || list->empty()) return "기록이 없습니다";
    std::string out;
    int rank = 0;
    for (auto& e : *list) {
        if (rank == shownRows) break;
        if (rank) out += "\n";
        ++rank;
        out += std::to_string(rank) + ".  " + e.name + "   " + fmt::N0(double(e.score));
    }
    return out;
}

void LocalGameServices::showLeaderboard() {
    std::string text = screenText();
    if (Object* open = panel_.get()) {
        if (auto* body = open->child("Panel/Body")) body->get<Text>()->text = text;
        return;
    }
    OverlayPanel p = openOverlayPanel(World::current(), "LeaderboardOverlay", nullptr);
    p.title->text = "순위표";
    p.body->text = text;
    panel_ = Ref<Object>(p.root);
    p.close->get<Button>()->addListener([r = panel_] {
        if (Object* o = r.get()) destroy(o);
    });
}

}  // namespace eng
