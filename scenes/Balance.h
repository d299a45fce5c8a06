#pragma once
namespace talvo {
class PlayerDatabase;
namespace scenes {
// Fills the record's built-in tables and the scene-data tables and first-run
// values (the game's balance).
void applyBalance(PlayerDatabase& db);
}  // namespace scenes
}  // namespace talvo
