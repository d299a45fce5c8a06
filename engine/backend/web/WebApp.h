#pragma once
// The browser backend (WebAssembly): the page's canvas with the game's 16:9
// view letterboxed at the device's pixel ratio, every finger its own
// pointer, mouse and keys, the phone's back gesture as the back key, the
// page going to the background as an app pause (saved and flushed to the
// browser's database before the page can be frozen), Web Audio sound and
// WebGL drawing. The page's own script (app/web) mounts the save folder and
// takes the save's lock before the game starts.
#include <string>

#include "engine/platform/AppOptions.h"

namespace eng {

class World;

// Starts the frame loop on the browser's animation frames and returns at
// once; the page keeps running the game. Components get onQuit when the
// game quits (a replay's end, --frames), after which the page is told.
int runWeb(AppOptions& options, const std::string& firstScene);

namespace web {
// The running game's world (null before it starts and after it ends).
World* currentWorld();
// The folder the page mounts the browser's database on.
constexpr const char* kDataDir = "/talvo";
// Where the page puts the read-only assets (fonts, sounds).
constexpr const char* kAssetsDir = "/assets";
}  // namespace web

}  // namespace eng
