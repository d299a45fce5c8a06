#pragma once
#include <string>

#include "engine/platform/AppOptions.h"

namespace eng {

// Opens the window and runs the frame loop until the app quits.
int runSdl(AppOptions& options, const std::string& firstScene);

}  // namespace eng
