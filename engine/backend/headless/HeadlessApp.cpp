/*
 * Sets the process-wide state from the options, checks the scene name and locks the data
 * directory, and only then builds a world and steps it until a limit or a quit request ends the
 * loop.
 */
#include "engine/backend/headless/HeadlessApp.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Network.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Storage.h"

namespace eng {

int runHeadless(AppOptions& o, const std::string& firstScene) {
    if (!o.dataDir.empty()) Storage::setDataDir(o.dataDir);
    // An unset seed becomes 1, so such runs all start from the same random state.
    if (!o.seedSet) o.seed = 1;
    Random::seed(o.seed);
    Screen::width = 1920;
    Screen::height = 1080;
    Network::reachability = o.offline ? Reachability::NotReachable : Reachability::ViaLocalNetwork;
    std::string scene = o.scene.empty() ? firstScene : o.scene;
    if (!World::hasScene(scene)) {
        Log::line("unknown scene: " + scene);
        return 2;
    }
    if (std::string notice = Storage::dataDirNotice(); !notice.empty()) Log::line(notice);
    // Declared before the world, so it is destroyed after it and spans the quit and afterRun.
    DataDirLock lock(Storage::dataDir());
    if (std::string no = lock.refusal(); !no.empty()) {
        Log::line(no);
        return 1;
    }
    QuitSignals signals;
    World world;
    world.beforeQuit = o.beforeQuit;
    world.loadSceneNow(scene);
    const double step = 1.0 / 60.0;
    // Without a limit a headless run would never end: default to 10 s.
    long long frames = o.frames >= 0 ? o.frames : -1;
    // With neither limit given this is 10; with only frames = 300 it is -1, no time limit. Given
    // both, whichever is reached first ends the run.
    double seconds = o.seconds >= 0 ? o.seconds : (frames < 0 ? 10.0 : -1);
    bool quitQueued = false;
    for (long long f = 0;; ++f) {
        if (frames >= 0 && f >= frames) break;
        // Summed steps of 1/60 can land just under the limit; the margin avoids an extra frame.
        if (seconds >= 0 && world.realNow() + 1e-9 >= seconds) break;
        if (world.quitRequested()) break;
        // Queued once however long the signal stays set; the loop runs on until quitRequested() or
        // a limit.
        if (QuitSignals::received() && !quitQueued) {
            world.queueQuit();
            quitQueued = true;
        }
        if (o.beforeFrame) o.beforeFrame(world);
        world.frame(o.frameStep ? o.frameStep(world, step) : step);
    }
    world.sendQuit();
    QuitSignals::quitDone();
    if (o.afterRun) o.afterRun(world);
    return o.exitStatus;
}

}  // namespace eng
