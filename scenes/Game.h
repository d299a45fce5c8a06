#pragma once
#include <string>

namespace eng {
struct AppOptions;
}

namespace talvo {

// Registers every scene and template of the game with the engine. Safe to
// call more than once.
void registerGame();
// The scene the app opens in.
inline const std::string kFirstScene = "Shop";
// Game hooks on the app's options (the bot for --bot, the start stage).
// Returns 0, or 2 when an option is out of the game's range (message on
// stderr).
int configureApp(eng::AppOptions& options);

}  // namespace talvo
