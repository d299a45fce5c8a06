#pragma once
// A player for headless runs. It plays through the game's own input only:
// it holds and drags the on-screen stick with a pointer to turn and walk,
// and presses the skill keys to cast. It reads the scene (where the hero,
// the enemies and their attacks are; which stage is reached; which skills
// are ready) but never writes a game field, so a run with the bot is a run a
// player could play.
//
// Each frame it looks a second ahead: for every way it could walk (and for
// standing still) it predicts where the enemies and their attacks will be
// and scores how close they would come, how near the entry edges it would
// stand and how far from the action it would drift, and walks the best way.
// It casts only when standing still for the cast's lock is safe, turning to
// the enemy it aims at for that frame, and blinks (E) out when every walk
// would be hit. It draws no random numbers: the same seed gives the same run.
//
// A profile can handicap it to play like a person still learning the stick
// (see `Bot::Profile::novice`).
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SkillManager;
class StageManager;

class Bot {
public:
    // How well it plays. The default is the bot at its best.
    struct Profile {
        float notice = 0;           // seconds before something new on screen is seen
        float thumbLag = 0;         // seconds from a decision to the thumb acting on it
        float horizon = 2.0f;       // seconds ahead that walks are judged
        bool leadShots = true;      // aims where the target will be, not where it is
        float aimError = 0;         // largest aim error, radians
        float overSteer = 0;        // share of a turn the thumb overshoots by
        float stickWobble = 0;      // radians the held heading wanders
        bool judgeCasts = true;     // casts only when standing for the lock is safe
        bool blinkOut = true;       // blinks (E) out when cornered
        // A player in their first runs of a touch arena shooter.
        static Profile novice();
    };
    // "novice" or empty (the default); false for any other name.
    static bool profileNamed(const std::string& name, Profile& out);

    Bot();
    explicit Bot(Profile profile);

    // Before each frame: observe, then queue this frame's input.
    void beforeFrame(eng::World& w);
    // One line per stage reached, as they happen ("stage 3 reached at 120.5 s").
    std::vector<std::string> stageLines;
    // Print each stage line to stdout as it is reached.
    bool print = false;

    // "summary: stage=N score=N gold=N kills=N sim_s=S wall_s=S"; without
    // the wall time when `withWall` is false (for comparing runs).
    std::string summary(const eng::World& w, bool withWall = true) const;

    // Reads the stage, the kills, the win and the end of the run (also
    // after the last frame).
    void observe(eng::World& w);

    int kills = 0;
    bool won = false;
    // The game-over sequence has shown its tier (after a death or a win);
    // the bot then asks the app to quit.
    bool over = false;

    // What the bot predicts, per frame: a round body (an enemy, a ball, a
    // ring, a shot, a shadow) or a straight beam (a laser, warned or firing).
    struct Body {
        eng::Vec2 p, v;  // position and velocity
        float r;         // contact distance to the hero's centre
        bool chaser;     // turns toward the hero every frame
        float until;     // gone after this many seconds (1e9: stays)
        float weight;    // how much a near miss matters
    };
    struct Beam {
        eng::Vec2 a, dir;  // origin and unit direction
        float len, half;   // length; contact half width incl. the hero
        float from, until; // dangerous between these times from now
        float weight;
    };

private:
    struct Candidate {
        eng::Vec2 dir;  // zero: stand still
        float cost = 0;
        float clearance = 1e9f;  // smallest gap to anything in the first half second
    };

    void gather(eng::World& w, eng::Vec2 me);
    // Smallest gap between a hero walking from `from` along `dir` at `speed`
    // (still while t < `stillFor`) and anything, over [0, horizon]; adds the
    // danger cost of the path to `cost` when given, stopping early once
    // `cost` passes `costCap`.
    float clearance(eng::Vec2 from, eng::Vec2 dir, float speed, float horizon, float* cost, float stillFor = 0,
                    float costCap = 1e30f) const;
    float placeCost(eng::Vec2 q) const;
    eng::Vec2 clampToArena(eng::Vec2 q) const;
    // What the thumbs do this frame, done at once or after the thumb's lag.
    struct Act {
        double at;
        bool hold;           // false: let go of the stick
        eng::Vec2 dir;
        eng::Key key;
        bool press;
    };
    void act(eng::World& w, Act a);
    void perform(eng::World& w, const Act& a);
    // The thumb's heading for a wanted one: over-steered on a turn, wobbling.
    eng::Vec2 thumb(eng::Vec2 dir);
    float noise();  // -1..1, from the bot's own sequence (not the game's)
    void steer(eng::World& w, eng::Vec2 dir);
    void release(eng::World& w);
    void press(eng::World& w, eng::Key k);

    Profile profile_;
    std::deque<Act> pending_;
    // When each enemy or attack on screen first showed; and whether it has
    // been there long enough to be noticed.
    std::unordered_map<const eng::Object*, double> firstSeen_, firstSeenNow_;
    bool noticed(const eng::Object* o, double now);
    bool pressPending_ = false;  // a key is on its way: no second press
    eng::Vec2 thumbDir_;
    uint32_t noiseState_ = 0x9e3779b9u;
    eng::Ref<PlayerDatabase> db_;
    eng::Ref<StageManager> sm_;
    eng::Ref<SkillManager> skills_;
    std::chrono::steady_clock::time_point start_;
    uint64_t frames_ = 0;
    int lastDeathCount_ = 0;
    int lastStage_ = 0;
    eng::Ref<eng::Object> stick_;
    // Looked up once: the scene's fixed objects.
    eng::Ref<eng::Object> hero_;
    eng::Ref<eng::Object> tierTitle_;
    eng::Ref<eng::Object> markers_[4];
    bool held_ = false;
    bool dbgDead_ = false;  // traces only
    eng::Vec2 stickCentre_;
    eng::Vec2 pointer_;
    eng::Vec2 lastDir_;
    // The arena: the hero's centre stays within these.
    float top_ = 5, bottom_ = -5, right_ = 8.9f, left_ = -8.9f;
    // This frame's picture of the arena.
    std::vector<Body> bodies_;
    std::vector<Beam> beams_;
    eng::Vec2 focus_;  // where the enemies are, on average
    bool anyEnemy_ = false;
    bool bossIn_ = false;
    // When each laser copy was first seen warning, by copy.
    std::unordered_map<const eng::Object*, double> laserSeen_;
    // The blinkers and the pouncer: where each was last frame, how faded,
    // and when it jumps next.
    struct Blinker {
        eng::Vec2 last;
        double next;
        float alpha;
    };
    std::unordered_map<const eng::Object*, Blinker> blinkers_;
    // The aim of an R being cast, kept until it fires.
    eng::Ref<eng::Object> rTarget_;
    double lastCast_ = 0;
    // The last kill or boss hit: how long the run has gone nowhere.
    double lastProgress_ = 0;
    long lastBossHp_ = 0;
    // Where each enemy was last frame (before this frame's gather).
    std::unordered_map<const eng::Object*, eng::Vec2> seenAt_, prevAt_;
};

}  // namespace talvo
