#pragma once
#include "engine/core/World.h"

namespace eng {

struct App {
    // Ends the app after this frame; every component gets onQuit first.
    static void quit() { World::current().requestQuit(); }
};

}  // namespace eng
