#pragma once
// Keeps the persisted part of PlayerDatabase in one JSON file in the app's
// data folder: read once at creation, written whole on every save and when
// the app goes to the background or quits.
#include <string>

#include "engine/Engine.h"
#include "game/state/SaveData.h"

namespace talvo {

class PlayerDatabase;

// The persisted fields of the shared record, as the file holds them.
SaveData fromDatabase(const PlayerDatabase& db);

class SaveManager : public eng::Behaviour<SaveManager> {
public:
    static inline eng::Ref<SaveManager> instance;

    SaveData saveData;
    eng::Ref<PlayerDatabase> database;
    std::string saveDirectory;
    std::string saveFilename;
    bool bPaused = false;

    void onCreate() override;
    void onPause(bool paused) override;
    void onQuit() override;

    // Copies the shared state into saveData and replaces the file with it.
    // False when nothing was written (the old file is then left whole).
    bool Save();
    // Reads the file into the shared state.
    void Load();

    std::string savePath() const { return saveDirectory + saveFilename; }

    // Unreadable files kept aside: <save>.bad.N, the last kKeptBad of them.
    static constexpr int kKeptBad = 5;

private:
    bool keepAsideNow();
    void failed();

    // A file that could not be parsed (or was too large to read) gets a
    // second name right before the first save replaces it, so a corrupt save
    // is never silently lost.
    bool keepAside_ = false;
    bool asideTooLarge_ = false;
    std::string unreadableText_;
    // The file is there but could not be read (permissions, I/O error):
    // whatever it holds may be the player's progress, so it is never replaced.
    bool heldBack_ = false;
};

}  // namespace talvo
