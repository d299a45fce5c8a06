#pragma once
// The window backend: an SDL2 window with a letterboxed 16:9 game view,
// touch and mouse as pointers, keys and a game controller, SDL_mixer sound,
// and the app's life cycle (pause on background, onQuit on every way out).
#include <string>

struct SDL_Renderer;
struct SDL_Window;

#include "engine/platform/AppOptions.h"
#include "engine/platform/Network.h"
#include "engine/platform/Screen.h"

namespace eng {

// Opens the window and runs the frame loop until the app quits. Every
// component gets onQuit before this returns 0.
int runSdl(AppOptions& options, const std::string& firstScene);

namespace sdl {

using eng::letterbox;  // shared with the browser backend (Screen.h)
using eng::ViewRect;

// Clears the output around the view (the letterbox bars) to black before
// the view is drawn: the view itself is drawn whole. On a GPU the whole
// output is cleared, which is what its drivers expect at a frame's start.
void clearAroundView(SDL_Renderer* r, ViewRect view);

// The game's renderer for a window: the accelerated one with vsync, unless
// it would rasterise on the CPU (no GPU device, or a software GL driver):
// then, as when nothing else works, the software renderer, whose window
// surface stays a plain framebuffer (no GL context behind it: that costs
// start-up time and memory for nothing). SDL_RENDER_DRIVER picks one by name.
SDL_Renderer* createRenderer(SDL_Window* window);
// Whether createRenderer will surely give the software renderer (named so,
// or no GPU here), known before there is a window.
bool softwareAhead();

// Where the read-only assets are: ../share/talvo from the executable
// (installed layout), the source tree's assets in a build tree, nothing on
// Android (paths open inside the APK).
std::string findAssetsDir();

// Sends the engine's log lines to SDL's log (the system log on a phone,
// stderr on the desktop). Needs no SDL_Init.
void installLog();

}  // namespace sdl
}  // namespace eng
