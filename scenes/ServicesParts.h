#pragma once
// Scene pieces of the platform services and the frame-rate overlay
// (ServicesScene.cpp).
namespace eng {
class World;
}

namespace talvo::scenes {

// The long-lived ad manager, on its own root object. Needs the shared
// record, the save manager and the sound manager built before it.
void addGoogleAdmobManager(eng::World& w);
// The leaderboard buttons' manager (the lobby).
void addGooglePlayManager(eng::World& w);
// The frame-rate readout.
void addFps(eng::World& w);

}  // namespace talvo::scenes
