// Fuzz target for the script reader: each input is read as an input script
// or recording. A script it takes must hold only what a reader may hand on
// (frames in order and in range, finite numbers within their bounds), write
// out to a text that reads back the same, and play into a world, frame by
// frame, whose trigger step sees every pointer position; one it refuses must
// name the line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/platform/InputScript.h"

using namespace eng;

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz-script: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

// A shape that follows each pointer and the stick, among a few that stand.
struct Follower : Behaviour<Follower> {
    void onUpdate() override {
        Input& in = World::current().input();
        for (const PointerEvent& e : in.events()) object().transform.localPosition = e.position;
        object().transform.localPosition += Vec2{in.axis.x, in.axis.y} * Time::delta();
    }
};

void buildScene(World& w) {
    auto& f = w.create("Follower");
    f.add<CircleCollider>().radius = 20;
    f.add<Follower>();
    for (int i = 0; i < 8; ++i) {
        auto& o = w.create("Post");
        o.transform.localPosition = {float(i) * 240, float(i % 3) * 360};
        o.add<BoxCollider>().size = {100, 100};
    }
}

void checkRead(const InputScript& s) {
    long long last = 0;
    for (const ScriptEvent& e : s.events) {
        if (e.frame < last || e.frame < 0 || e.frame > InputScript::kMaxFrames + 1) fail("event frame out of order");
        last = e.frame;
        bool pointer = e.kind == ScriptEvent::Down || e.kind == ScriptEvent::Move || e.kind == ScriptEvent::Up;
        double bound = pointer ? InputScript::kMaxCanvas : 1;
        if ((pointer || e.kind == ScriptEvent::Axis) &&
            !(std::isfinite(e.x) && std::isfinite(e.y) && std::abs(e.x) <= bound && std::abs(e.y) <= bound))
            fail("a position out of range was taken");
        if (e.kind == ScriptEvent::Step && !(e.step >= 0 && e.step <= 1)) fail("a step out of range was taken");
        if (pointer && e.id < 0) fail("a negative pointer id was taken");
    }
    if (!(s.step > 0 && s.step <= 1)) fail("a frame step out of range was taken");
    if (s.frames > InputScript::kMaxFrames) fail("an end past the frame range was taken");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setStderr(false);
    World::registerScene("FuzzScript", buildScene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    InputScript s;
    std::string error;
    if (!InputScript::parse(input, s, error)) {
        if (error.rfind("line ", 0) != 0) fail("a refusal without its line", error);
        return 0;
    }
    checkRead(s);
    const std::string text = s.text();
    InputScript again;
    if (!InputScript::parse(text, again, error)) fail("written text does not read back", error + "\n" + text);
    if (again.text() != text) fail("written text reads back otherwise", text);

    // Play it: as far as its last event and a little more, a few hundred
    // frames at most.
    long long frames = s.frames >= 0 ? s.frames : (s.events.empty() ? 0 : s.events.back().frame + 2);
    if (frames > 400) frames = 400;
    Screen::width = 1920;
    Screen::height = 1080;
    World w;
    w.loadSceneNow("FuzzScript");
    InputPlayer player(s, true);
    for (long long f = 0; f < frames && !w.quitRequested(); ++f) w.frame(player.apply(w, 1.0 / 60));
    return 0;
}
