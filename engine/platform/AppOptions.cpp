/*
 * Turns the command line into an AppOptions. parseOptions walks the arguments once from left to
 * right, and a flag that needs a value takes the next argument and moves the walk past it. Numbers
 * go through two strict parsers that write their result only on success. The first bad flag ends
 * the walk with a message, the usage text and status 2, leaving earlier flags stored. Checks that
 * depend on the finished options, such as --screenshot with --headless, come after the walk, so
 * the order of flags does not matter to them.
 */
#include "engine/platform/AppOptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/Storage.h"
#include "engine/platform/InputScript.h"

namespace eng {

// One static string with nothing to free: --help prints it to stdout, a bad flag prints it to
// stderr after the message.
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
           "                        (needs a window)\n"
           "  --fps-cap N           pace the frame loop to N frames a second (default 60)\n"
           "  --offline             act as if no network were reachable\n"
           "  --timing              print when the first frame is shown and, at the end, the late frames\n"
           "  --help                this text\n";
}

// UINT64_MAX has 20 digits, so longer texts are refused before the loop, even when they are only
// padded with leading zeros.
bool parseWholeNumber(std::string_view t, uint64_t lo, uint64_t hi, uint64_t& out) {
    if (t.empty() || t.size() > 20) return false;
    uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        uint64_t d = uint64_t(c - '0');
        // Tested before multiplying, because the product would wrap silently. With n =
        // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes; for 6 the
        // limit drops to 1844674407370955160 and the text is refused.
        if (n > (UINT64_MAX - d) / 10) return false;  // beyond 64 bits
        n = n * 10 + d;
    }
    if (n < lo || n > hi) return false;
    out = n;
    return true;
}

// Splits at the first dot and checks both sides as plain digits. "2.5" gives "2" and "5"; ".5" and
// "2." fail because each side needs a digit, and "1.2.3" fails because "2.3" is not all digits.
bool parseDecimalNumber(std::string_view t, double lo, double hi, double& out) {
    size_t dot = t.find('.');
    // Without a dot, find gives npos and substr(0, npos) is the whole text.
    std::string_view whole = t.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
    auto digits = [](std::string_view s) {
        return !s.empty() && s.size() < 40 && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(whole) || (dot != std::string_view::npos && !digits(frac))) return false;
    // Checked above to be plain digits, so strtod reads exactly this text.
    double n = std::strtod(std::string(t).c_str(), nullptr);
    if (!(n >= lo && n <= hi)) return false;
    out = n;
    return true;
}

int parseOptions(int argc, char** argv, AppOptions& o) {
    // A null arg leaves out the colon and the argument. Returns 2 so that a failing branch can
    // return the call directly.
    auto bad = [](const char* msg, const char* arg) {
        std::fprintf(stderr, "talvo: %s%s%s\n%s", msg, arg ? ": " : "", arg ? arg : "", usageText());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like: "--scene --bot" names a scene "--bot".
        // At the end of the line it returns false and leaves out as it was.
        auto value = [&](const char*& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        uint64_t whole = 0;
        // Fresh for each flag, so v is still null when the value is missing and bad() then prints
        // the message alone.
        const char* v = nullptr;
        double n = 0;
        constexpr uint64_t kMaxFrames = InputScript::kMaxFrames;  // what a recording may last
        constexpr double kMaxSeconds = 1e7;  // four months of game time
        if (a == "--help" || a == "-h") {
            std::fputs(usageText(), stdout);
            // Ends at once: flags after --help are not read, but a bad one before it has already
            // returned 2.
            return 1;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--bot") {
            // A following word that starts with a dash is left for the loop as the next flag, so
            // "--bot --headless" sets no profile.
            o.bot = true;
            // An optional word after it names how the bot plays.
            if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0]) o.botProfile = argv[++i];
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--timing") {
            o.timing = true;
        } else if (a == "--scene") {
            // An empty name is refused since an empty scene already means the game's first one.
            if (!value(v) || !*v) return bad("--scene needs a name", nullptr);
            o.scene = v;
        } else if (a == "--frames") {
            if (!value(v) || !parseWholeNumber(v, 0, kMaxFrames, whole)) return bad("--frames needs a whole number", v);
            o.frames = (long long)whole;
        } else if (a == "--seconds") {
            if (!value(v) || !parseDecimalNumber(v, 0, kMaxSeconds, n)) return bad("--seconds needs a number", v);
            o.seconds = n;
        } else if (a == "--data-dir") {
            if (!value(v) || !*v) return bad("--data-dir needs a folder", nullptr);
            o.dataDir = v;
        } else if (a == "--seed") {
            if (!value(v) || !parseWholeNumber(v, 0, UINT64_MAX, whole)) return bad("--seed needs a whole number", v);
            o.seed = whole;
            // Every 64-bit value is a valid seed, so none is spare to mean "not given"; this flag
            // tells them apart.
            o.seedSet = true;
        } else if (a == "--window") {
            // A missing value becomes empty text, which has no x and so fails in the same branch.
            // "1280x720" splits at 4 into "1280" and "720"; "1280x720x2" fails because "720x2" is
            // not a number.
            std::string_view t = value(v) ? v : "";
            size_t x = t.find_first_of("xX");
            uint64_t w = 0, h = 0;
            if (x == std::string_view::npos || !parseWholeNumber(t.substr(0, x), 160, 16384, w) ||
                !parseWholeNumber(t.substr(x + 1), 90, 16384, h))
                return bad("--window needs WxH (at least 160x90)", v);
            o.windowW = int(w);
            o.windowH = int(h);
        } else if (a == "--screenshot") {
            if (!value(v) || !*v) return bad("--screenshot needs a file", nullptr);
            o.screenshot = v;
        } else if (a == "--fps-cap") {
            if (!value(v) || !parseWholeNumber(v, 1, 1000, whole)) return bad("--fps-cap needs 1..1000", v);
            o.fpsCap = int(whole);
            o.fpsCapSet = true;
        } else if (a == "--replay" || a == "--input" || a == "--dump-state") {
            // The message built here is a temporary, but it lives until the whole return
            // expression is done, so bad() can read its c_str().
            if (!value(v) || !*v) return bad((a + " needs a file").c_str(), nullptr);
            (a == "--replay" ? o.replay : a == "--input" ? o.input : o.dumpState) = v;
        } else if (a == "--start-stage") {
            // The upper bound is the game's (it knows how many stages it has).
            if (!value(v) || !parseWholeNumber(v, 1, 1000, whole))
                return bad("--start-stage needs a stage number from 1", v);
            o.startStage = int(whole);
        } else {
            // Stray words without a dash end up here too.
            return bad("unknown flag", argv[i]);
        }
    }
    // Refused before anything starts, rather than a game that cannot save.
    if (!o.dataDir.empty())
        if (std::string why = Storage::folderProblem(o.dataDir); !why.empty())
            return bad(("--data-dir cannot be used (" + why + ")").c_str(), o.dataDir.c_str());
    // Nothing is drawn without a window, so there is nothing to write.
    if (o.headless && !o.screenshot.empty()) return bad("--screenshot needs a window (drop --headless)", nullptr);
    return 0;
}

}  // namespace eng
