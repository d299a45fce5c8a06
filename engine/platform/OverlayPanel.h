#pragma once
// A full-screen panel drawn over the game on its own canvas: the desktop
// stand-ins for the ad and game-services clients show their screens with it.
//
//   <name>            Canvas root, kept across scene loads
//     Panel           dark Image over the whole screen; it takes every
//                     pointer, so nothing under it can be touched
//       Title         Text near the top
//       Body          Text in the middle
//       Close         Button near the bottom (child "Label": "닫기")
//
// The panel takes the back key (BackKey): a press does what the close button
// does while the button is shown, and nothing before.
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace eng {

class World;
class Text;

struct OverlayPanel {
    Object* root = nullptr;
    Text* title = nullptr;
    Text* body = nullptr;
    Object* close = nullptr;
};

// Builds the panel as the last canvas, so it draws and hits on top. The
// close button calls onClose (when given); it starts shown unless closeShown
// is false.
OverlayPanel openOverlayPanel(World& world, const std::string& name, std::function<void()> onClose,
                              bool closeShown = true);

}  // namespace eng
