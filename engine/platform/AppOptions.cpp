#include "engine/platform/AppOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {

const char* usageText() {
    return "usage: talvo [options]\n"
           "  --headless            run without a window at a fixed step of 1/60 s\n"
           "  --scene NAME          start in scene NAME (Shop, Stage, Demo)\n"
           "  --frames N            quit after N frames\n"
           "  --seconds S           quit after S seconds of game time\n"
           "  --data-dir DIR        keep the save file under DIR\n"
           "  --seed N              seed the random numbers\n"
           "  --bot                 let the bot play (headless runs)\n"
           "  --window WxH          window size (default 1280x720)\n"
           "  --fullscreen          desktop full screen\n"
           "  --screenshot FILE     write the frame after --frames N (default 60) as PNG, then quit\n"
           "  --fps-cap N           pace the frame loop to N frames a second (default 60)\n"
           "  --offline             act as if no network were reachable\n"
           "  --timing              print when the first frame is shown and, at the end, the late frames\n"
           "  --help                this text\n";
}

int parseOptions(int argc, char** argv, AppOptions& o) {
    auto bad = [](const char* msg, const char* arg) {
        std::fprintf(stderr, "talvo: %s%s%s\n%s", msg, arg ? ": " : "", arg ? arg : "", usageText());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        auto number = [](const char* s, double& out) {
            char* end = nullptr;
            out = std::strtod(s, &end);
            return end && end != s && *end == 0;
        };
        const char* v = nullptr;
        double n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(usageText(), stdout);
            return 1;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--timing") {
            o.timing = true;
        } else if (a == "--scene") {
            if (!value(v) || !*v) return bad("--scene needs a name", nullptr);
            o.scene = v;
        } else if (a == "--frames") {
            if (!value(v) || !number(v, n) || n < 0 || n != double((long long)n)) return bad("--frames needs a whole number", v);
            o.frames = (long long)n;
        } else if (a == "--seconds") {
            if (!value(v) || !number(v, n) || n < 0) return bad("--seconds needs a number", v);
            o.seconds = n;
        } else if (a == "--data-dir") {
            if (!value(v) || !*v) return bad("--data-dir needs a folder", nullptr);
            o.dataDir = v;
        } else if (a == "--seed") {
            if (!value(v) || !number(v, n) || n < 0) return bad("--seed needs a whole number", v);
            o.seed = uint64_t(std::strtoull(v, nullptr, 10));
            o.seedSet = true;
        } else if (a == "--window") {
            int w = 0, h = 0;
            char x = 0;
            if (!value(v) || std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 160 || h < 90)
                return bad("--window needs WxH", v);
            o.windowW = w;
            o.windowH = h;
        } else if (a == "--screenshot") {
            if (!value(v) || !*v) return bad("--screenshot needs a file", nullptr);
            o.screenshot = v;
        } else if (a == "--fps-cap") {
            if (!value(v) || !number(v, n) || n < 1 || n > 1000) return bad("--fps-cap needs 1..1000", v);
            o.fpsCap = int(n);
            o.fpsCapSet = true;
        } else if (a == "--start-stage") {
            // The upper bound is the game's (it knows how many stages it has).
            if (!value(v) || !number(v, n) || n < 1 || n > 1000 || n != double(int(n)))
                return bad("--start-stage needs a stage number from 1", v);
            o.startStage = int(n);
        } else {
            return bad("unknown flag", argv[i]);
        }
    }
    return 0;
}

}  // namespace eng
