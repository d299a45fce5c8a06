// Fuzz target for the replay path: each input is a recording, played by the
// app as `talvo --headless --replay FILE` does, into the real "Stage" scene.
// Its version line is made this build's, so the seeds go on reaching the
// run after a version bump. Checks: no crash (the sanitizers watch memory and
// undefined behaviour), status 0 or 2, the player's own save and replays
// folder untouched, and no scratch folder left behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "fuzz/FuzzFolder.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "game/bot/RunRecord.h"
#include "game/stage/StageManager.h"
#include "scenes/Game.h"

namespace fs = std::filesystem;

namespace {

std::string gDir, gSave;
const char* const kSave = "{\"gold\":1234}";

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz-replay: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t entries(const std::string& dir) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDir = talvo::fuzz::makeFolder("replay");
    if (gDir.empty()) fail("no temporary folder");
    // The player's folder, which no replay may touch, and the scratch
    // folders' home.
    fs::create_directories(gDir + "/player/JsonFolder");
    fs::create_directories(gDir + "/player/replays");
    fs::create_directories(gDir + "/tmp");
    gSave = gDir + "/player/JsonFolder/JsonSaveFile.txt";
    std::ofstream(gSave, std::ios::binary) << kSave;
    ::setenv("TALVO_DATA_DIR", (gDir + "/player").c_str(), 1);
    ::setenv("TMPDIR", (gDir + "/tmp").c_str(), 1);
    eng::Log::setStderr(false);
    talvo::registerGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind("version ", 0) == 0) {
        size_t nl = input.find('\n');
        input = "version " + std::string(talvo::version()) + (nl == std::string::npos ? "" : input.substr(nl));
    }
    // A long recording plays for as long as it says; the fuzzer wants many
    // short ones.
    eng::InputScript probe;
    std::string error;
    if (eng::InputScript::parse(input, probe, error) && probe.frames > 240) return 0;

    const std::string path = gDir + "/recording.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    std::vector<std::string> args = {"talvo", "--headless", "--replay", path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    eng::Screen::width = 1920;
    eng::Screen::height = 1080;
    eng::AppOptions o;
    int rc = eng::parseOptions(int(args.size()), argv.data(), o);
    if (rc != 0) fail("the command line was refused");
    rc = talvo::configureApp(o);
    if (rc == 0) rc = eng::runHeadless(o, talvo::kFirstScene);
    if (rc != 0 && rc != 2) fail("a replay ended with status", std::to_string(rc));
    talvo::StageManager::FirstStage = 0;
    eng::Storage::setDataDir("");

    if (readFile(gSave) != kSave) fail("the player's save was touched");
    if (entries(gDir + "/player/replays") != 0) fail("a replay was kept");
    if (entries(gDir + "/tmp") != 0) fail("a scratch folder was left behind");
    return 0;
}
