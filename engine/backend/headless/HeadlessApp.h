#pragma once
#include "engine/platform/AppOptions.h"

namespace eng {

// Runs the app without a window at a fixed step of 1/60 s until the frames
// or seconds run out (or App::quit), then quits as a user closing the app
// would: every component gets onQuit. Returns the exit status.
int runHeadless(AppOptions& options, const std::string& firstScene);

}  // namespace eng
