#pragma once
// The whole app in this process, as `talvo ARGS` would run it headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/backend/headless/HeadlessApp.h"
#ifdef TALVO_HAVE_SDL
#include "engine/backend/sdl/SdlApp.h"
#endif
#include "engine/platform/AppOptions.h"
#include "game/stage/StageManager.h"
#include "scenes/Game.h"
#include "ProcessTag.h"

namespace talvo::testing {

struct AppResult {
    int rc = 0;
    std::string out, err;
};

// `window`: the window backend (offscreen without a display), as a player
// runs it.
inline AppResult runApp(std::vector<std::string> args, bool window = false) {
    args.insert(args.begin(), "talvo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    AppResult r;
    eng::AppOptions o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    eng::Log::setStderr(false);
    r.rc = eng::parseOptions(int(args.size()), argv.data(), o);
    if (r.rc == 0) {
        registerGame();
        r.rc = configureApp(o);
        if (r.rc == 0) {
#ifdef TALVO_HAVE_SDL
            if (window) r.rc = eng::runSdl(o, kFirstScene);
            else
#else
            (void)window;  // no window backend in this build
#endif
                r.rc = eng::runHeadless(o, kFirstScene);
        }
    }
    eng::Log::setStderr(true);
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    // Process-wide switches go back to play's.
    StageManager::FirstStage = 0;
    eng::Storage::setDataDir("");
    return r;
}

// A fresh folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("talvo-test-" + name + "-" + testtools::processTag())) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string str() const { return path.string(); }
    std::string operator/(const std::string& f) const { return (path / f).string(); }
};

inline std::string readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
inline void writeFile(const std::string& p, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A save file with every item and skill level bought.
inline void writeEverythingBought(const TempDir& dir) {
    writeFile(dir / "JsonFolder/JsonSaveFile.txt",
              R"({"firstPlayer":false,"itemSelect":0,"skillSelect":0,"bGMvalue":true,"sfxValue":true,)"
              R"("arrow":true,"symmetry":false,"skillLv":[4,4,4,4],)"
              R"("itemBuy":[true,true,true,true,true,true,true,true],"bestScore":0,"emblemLv":0,"gold":0,)"
              R"("goldPlusAd":false})");
}

// The "summary:" line of an app run's output, without its wall time.
inline std::string summaryOf(const std::string& out) {
    size_t at = out.rfind("summary: ");
    if (at == std::string::npos) return {};
    std::string line = out.substr(at, out.find('\n', at) - at);
    size_t wall = line.find(" wall_s=");
    return wall == std::string::npos ? line : line.substr(0, wall);
}

}  // namespace talvo::testing
