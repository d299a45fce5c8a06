#include "game/bot/Bot.h"

#include "game/bot/RunRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/player/JoyStick.h"
#include "game/skills/Moving.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {

constexpr float kHeroRadius = 0.32f;
constexpr float kStep = 0.1f;        // prediction step, seconds
constexpr float kMargin = 0.6f;      // gap below which a pass counts as close
constexpr float kShotSpeed = 15;     // the hero's projectiles
constexpr float kWallInset = 0.35f;  // shots burst on walls this far inside the edge
constexpr int kDirections = 16;
// A laser's beam with its fade; the time it stays harmful once fired.
constexpr float kStageBeamLife = 1.65f;

eng::Vec2 unitAt(int i) {
    float a = float(i) * 6.2831853f / kDirections;
    return {eng::cos(a), eng::sin(a)};
}

float segmentDistance(eng::Vec2 q, eng::Vec2 a, eng::Vec2 dir, float len) {
    float s = std::clamp(eng::dot(q - a, dir), 0.f, len);
    return eng::distance(q, a + dir * s);
}

bool ready(const SkillManager* s, int i) { return s && size_t(i) < s->ViewTime.size() && s->ViewTime[size_t(i)] <= 0; }

}  // namespace

Bot::Bot() : Bot(Profile{}) {}
Bot::Bot(Profile profile) : profile_(profile), start_(std::chrono::steady_clock::now()) {}

void Bot::observe(eng::World& w) {
    if (!db_.get()) db_ = w.find<PlayerDatabase>();
    if (!sm_.get()) sm_ = w.find<StageManager>();
    auto* db = db_.get();
    if (!db) return;
    // Kills: the shared death counter rises with every death and is reset by
    // the stage manager at each stage step.
    int c = db->EnemyDeathCount;
    int before = kills;
    kills += c >= lastDeathCount_ ? c - lastDeathCount_ : c;
    if (kills != before) lastProgress_ = w.now();
    lastDeathCount_ = c;
    if (db->StageClear > lastStage_) {
        lastStage_ = db->StageClear;
        char line[96];
        std::snprintf(line, sizeof line, "stage %d reached at %.1f s", lastStage_, w.now());
        stageLines.push_back(line);
        if (print) {
            std::printf("%s\n", line);
            std::fflush(stdout);
        }
    }
    if (auto* sm = sm_.get(); sm && sm->RunWon) won = true;
    // Dead or won, a run ends with the game-over panel; the tier it shows
    // last is the end of the sequence.
    if (!tierTitle_.get())
        if (eng::Object* canvas = w.findObject("Canvas")) tierTitle_ = canvas->child("GameOverPanel/EmblemTitle");
    eng::Object* title = tierTitle_.get();
    if (!over && title && title->activeInScene()) {
        over = true;
        if (print) {
            std::printf("game over at %.1f s\n", w.now());
            std::fflush(stdout);
        }
        w.requestQuit();
    }
}

eng::Vec2 Bot::clampToArena(eng::Vec2 q) const {
    return {std::clamp(q.x, left_, right_), std::clamp(q.y, bottom_, top_)};
}

void Bot::gather(eng::World& w, eng::Vec2 me) {
    bodies_.clear();
    beams_.clear();
    anyEnemy_ = false;
    bossIn_ = false;

    if (!markers_[0].get()) {
        EdgeMarkers found = EdgeMarkers::find();
        for (int i = 0; i < 4; ++i) markers_[i] = found.side[i];
    }
    if (auto* m = markers_[0].get()) top_ = m->transform.position().y;
    if (auto* m = markers_[1].get()) bottom_ = m->transform.position().y;
    if (auto* m = markers_[2].get()) right_ = m->transform.position().x;
    if (auto* m = markers_[3].get()) left_ = m->transform.position().x;

    // Enemy bodies. Most turn to the hero every frame; a charging or
    // pouncing one keeps its line. The blinkers and pouncers also reach a
    // point ahead of them in an instant, which is kept clear too.
    eng::Vec2 sum;
    int n = 0;
    std::unordered_map<const eng::Object*, Blinker> blinkSeen;
    long bossHp = 0;
    std::unordered_map<const eng::Object*, eng::Vec2> seenNow;
    for (eng::Object* o : w.objectsWithTag("ENEMY")) {
        auto* ec = o->get<EnemyCtrl>();
        auto* body = o->get<eng::CircleCollider>();
        if (!ec || ec->DieBool || ec->Live != 0 || !body || !body->enabled()) continue;
        if (!noticed(o, w.now())) continue;
        eng::Vec2 p = o->transform.position();
        eng::Vec2 ahead = o->transform.right();
        float r = body->radius * std::abs(o->transform.lossyScale().x) + kHeroRadius;
        eng::Vec2 v = ec->MovingBool ? eng::Vec2{} : ahead * ec->MovingSpeed;
        // Faster than its speed says (a lunge driven by its animation):
        // predict the speed it really has.
        if (auto it = seenAt_.find(o); !ec->MovingBool && it != seenAt_.end() && w.delta() > 0) {
            float seen = eng::distance(p, it->second) / w.delta();
            if (seen < 20 && seen > ec->MovingSpeed + 0.2f) v = ahead * seen;
        }
        // A boss that stops is about to strike, and runs again soon after:
        // never count on it standing.
        if (ec->IamBoss && ec->MovingBool && ec->Kind != "BossQuorin") v = ahead * std::max(ec->MovingSpeed, ec->orSpeed);
        bodies_.push_back({p, v, r, !ec->rotationBool, 1e9f, ec->IamBoss ? 1.5f : 1.f});
        // The blinkers jump ahead on a fixed beat from their entry; the
        // stalker pounces when it has faded out (one second of fading).
        float reach = 0, in = 0;
        bool blinker = ec->Kind == "Brannok" || ec->Kind == "BossBranok";
        if (blinker) {
            bool boss = ec->Kind == "BossBranok";
            reach = boss ? 4.f : 2.8f;
            double now = w.now();
            auto it = blinkers_.find(o);
            Blinker b;
            if (it == blinkers_.end()) b = {p, now + (boss ? 4.1 : 0.4), 1};
            else {
                b = it->second;
                if (eng::distance(b.last, p) > 1.5f) b.next = now + (boss ? 4.5 : 3.1);
                b.last = p;
            }
            // Not seen jumping on time (the beat restarts after a revival):
            // expect it at any moment.
            in = std::max(0.f, float(b.next - now));
            blinkSeen[o] = b;
        } else if (ec->Kind == "BossSkarn") {
            // It fades for a second, pounces, stays in sight for two and
            // fades again; the end of a fade (shown at once) marks the beat.
            reach = 3.9f;
            float alpha = ec->sp.get() ? ec->sp->color.a : 1.f;
            double now = w.now();
            auto it = blinkers_.find(o);
            Blinker b = it != blinkers_.end() ? it->second : Blinker{p, now + 1.0, alpha};
            if (b.alpha < 0.5f && alpha >= 0.99f) b.next = now + 3.3;
            b.alpha = alpha;
            in = alpha < 0.99f ? alpha : std::max(0.9f, float(b.next - now));
            if (b.next < now) b.next = now + 1.0;
            blinkSeen[o] = b;
        } else if (ec->Kind == "BossTalvo") {
            // It runs 1 s, stands 0.5 s, may jump 2.5 ahead, and fires a shot
            // that crosses the arena in a blink 0.39 s later: be out of the
            // jump and off its line, on the move, when it fires. (`alpha`
            // here: 1 running, 0 standing; `next`: when the stand ends.)
            double now = w.now();
            auto it = blinkers_.find(o);
            Blinker b = it != blinkers_.end() ? it->second : Blinker{p, now, 1};
            if (ec->MovingBool && b.alpha > 0) b.next = now + 0.5;
            b.alpha = ec->MovingBool ? 0.f : 1.f;
            blinkSeen[o] = b;
            if (ec->MovingBool) {
                float jumpIn = float(b.next - now);
                if (jumpIn > -0.6f) {
                    reach = 2.5f + 0.4f;
                    in = std::max(0.f, jumpIn);
                }
                float shotIn = jumpIn + 0.39f;
                beams_.push_back({p, ahead, 20.f, 0.15f + kHeroRadius + 0.15f, std::max(0.f, shotIn - 0.25f),
                                  std::max(0.f, shotIn) + 1.2f, 1.f});
            }
        }
        if (reach > 0) beams_.push_back({p, ahead, reach, r, std::max(0.f, in - 0.15f), in + 0.35f, 0.8f});
        anyEnemy_ = true;
        bossIn_ = bossIn_ || ec->IamBoss;
        if (ec->IamBoss) bossHp += ec->hp;
        seenNow[o] = p;
        sum += p;
        ++n;
    }
    blinkers_.swap(blinkSeen);
    prevAt_.swap(seenAt_);
    seenAt_.swap(seenNow);
    if (bossHp < lastBossHp_) lastProgress_ = w.now();
    lastBossHp_ = bossHp;
    focus_ = n ? sum * (1.f / float(n)) : eng::Vec2{};

    // Blink shadows: still, and gone within half a second.
    for (eng::Object* o : w.objectsWithTag("BLADE"))
        if (auto* c = o->get<eng::CircleCollider>(); c && c->enabled() && noticed(o, w.now()))
            bodies_.push_back({o->transform.position(), {}, c->radius * std::abs(o->transform.lossyScale().x) + kHeroRadius,
                               false, 0.55f, 1.f});

    // Balls, rings and shots fly straight.
    for (eng::Object* o : w.objectsWithTag("PIMLASER")) {
        auto* c = o->get<eng::CircleCollider>();
        if (!c || !c->enabled() || !noticed(o, w.now())) continue;
        eng::Vec2 v;
        if (auto* b = o->get<BossBranokBallCtrl>()) v = o->transform.right() * b->MovingSpeed;
        else if (o->get<BossVespraAttackCtrl>()) v = o->transform.right() * 5.f;
        else if (auto* m = o->get<Moving>()) v = o->transform.up() * m->MovingSpeed;
        bodies_.push_back({o->transform.position(), v, c->radius * std::abs(o->transform.lossyScale().x) + kHeroRadius,
                           false, 1e9f, 1.f});
    }

    // Lasers, from their pools: a warning line fires FireDelay after it
    // shows, and the beam stays harmful for a while after.
    std::unordered_map<const eng::Object*, double> seen;
    auto laser = [&](eng::Object* o, float delay, float life) {
        eng::Object* hit = o->childAt(0);
        auto* box = hit ? hit->get<eng::BoxCollider>() : nullptr;
        if (!box || !noticed(o, w.now())) return;
        double now = w.now();
        auto it = laserSeen_.find(o);
        double first = it != laserSeen_.end() ? it->second : now;
        seen[o] = first;
        eng::Vec2 scale = hit->transform.lossyScale();
        eng::Vec2 axis = hit->transform.right();
        float len = std::abs(box->size.x * scale.x);
        eng::Vec2 a = hit->transform.transformPoint(box->offset) - axis * (len / 2);
        float half = std::abs(box->size.y * scale.y) / 2 + kHeroRadius;
        if (hit->activeInScene()) {
            if (!box->enabled()) return;
            beams_.push_back({a, axis, len, half, 0, life, 1.f});
        } else {
            float fireIn = float(first + delay - now);
            beams_.push_back({a, axis, len, half, std::max(0.f, fireIn - 0.15f), std::max(0.f, fireIn) + life, 1.f});
        }
    };
    if (auto* s = skills_.get()) {
        for (auto& ref : s->PimLaserArray)
            if (eng::Object* o = ref.get(); o && o->activeInScene())
                if (auto* c = o->get<PimLaserCtrl>(); c && c->Live == 0) laser(o, c->FireDelay, kStageBeamLife);
        for (auto* arr : {&s->QuorinAttackArray, &s->BossQuorinAttackArray})
            for (auto& ref : *arr)
                if (eng::Object* o = ref.get(); o && o->activeInScene())
                    if (auto* c = o->get<QuorinAttackCtrl>(); c && c->Live == 0)
                        laser(o, c->FireDelay, c->DisapearHitLaser);
    }
    laserSeen_.swap(seen);
    (void)me;
    // Only what is still on screen keeps its first sighting.
    firstSeen_.swap(firstSeenNow_);
    firstSeenNow_.clear();
}

float Bot::clearance(eng::Vec2 from, eng::Vec2 dir, float speed, float horizon, float* cost, float stillFor,
                     float costCap) const {
    float best = 1e9f;
    // Chasers are followed step by step as they turn to the hero.
    thread_local std::vector<eng::Vec2> at;
    thread_local std::vector<uint32_t> near;
    at.clear();
    near.clear();
    for (uint32_t i = 0; i < bodies_.size(); ++i) {
        const Body& b = bodies_[i];
        at.push_back(b.p);
        // A body that cannot come within the margin inside the horizon adds
        // nothing but its lower bound.
        float bound = eng::distance(from, b.p) - (speed + b.v.length()) * horizon - b.r;
        if (bound > kMargin)
            best = std::min(best, bound);
        else
            near.push_back(i);
    }
    for (float t = kStep; t <= horizon + 1e-4f; t += kStep) {
        float moving = std::max(0.f, t - stillFor);
        eng::Vec2 q = clampToArena(from + dir * (speed * moving));
        float w = 1.6f - t / horizon;
        for (uint32_t i : near) {
            const Body& b = bodies_[i];
            if (t > b.until) continue;
            float sp = b.v.length();
            if (b.chaser) {
                eng::Vec2 d = q - at[i];
                float l = d.length();
                float stepLen = std::min(sp * kStep, std::max(0.f, l - 0.01f));
                if (l > 1e-5f) at[i] += d * (stepLen / l);
            }
            float gap;
            if (b.chaser) {
                gap = eng::distance(q, at[i]) - b.r;
            } else {
                // Fast ones (a charge, a pounce) are checked along their step.
                eng::Vec2 from = at[i];
                at[i] += b.v * kStep;
                gap = segmentDistance(q, from, b.v * (1.f / std::max(sp, 1e-4f)), sp * kStep) - b.r;
            }
            best = std::min(best, gap);
            if (cost) {
                if (gap < 0) *cost += 60 * w * b.weight;
                else if (gap < kMargin) *cost += (kMargin - gap) * (kMargin - gap) * 8 * w * b.weight;
            }
        }
        for (const Beam& bm : beams_) {
            if (t < bm.from || t > bm.until) continue;
            float gap = segmentDistance(q, bm.a, bm.dir, bm.len) - bm.half;
            best = std::min(best, gap);
            if (cost) {
                if (gap < 0) *cost += 60 * w * bm.weight;
                else if (gap < kMargin) *cost += (kMargin - gap) * (kMargin - gap) * 8 * w * bm.weight;
            }
        }
        // The cost only grows: past the cap this walk cannot be the best.
        if (cost && *cost > costCap) break;
    }
    return best;
}

float Bot::placeCost(eng::Vec2 q) const {
    // Enemies enter half a unit outside each edge: standing near one is
    // standing where the next wave appears.
    float c = 0;
    const float keep = 2.6f;
    for (float d : {top_ - q.y, q.y - bottom_, right_ - q.x, q.x - left_})
        if (d < keep) c += (keep - d) * (keep - d) * (bossIn_ ? 3.5f : 2.f);
    // The middle leaves room on every side.
    c += 0.04f * q.lengthSq();
    return c;
}

void Bot::beforeFrame(eng::World& w) {
    ++frames_;
    observe(w);
    if (won) return;

    if (!hero_.get()) hero_ = w.objectWithTag("PLAYER");
    if (!skills_.get()) skills_ = w.find<SkillManager>();
    eng::Object* hero = hero_.get();
    auto* db = db_.get();
#ifdef TALVO_BOT_TRACE
    if (hero && db && db->PlayerDeath && !dbgDead_ && getenv("BOTDBG")) {
        dbgDead_ = true;
        eng::Vec2 me = hero->transform.position();
        fprintf(stderr, "DEATH t=%.2f me=(%.2f,%.2f) stage=%d\n", w.now(), me.x, me.y, db->NowStage);
        for (eng::Object* o : w.objectsWithTag("ENEMY")) {
            auto* ec = o->get<EnemyCtrl>();
            if (!ec) continue;
            eng::Vec2 p = o->transform.position();
            if (eng::distance(p, me) < 3) fprintf(stderr, "  enemy %s at (%.2f,%.2f) d=%.2f die=%d live=%d\n", ec->Kind.c_str(), p.x, p.y, eng::distance(p, me), ec->DieBool, ec->Live);
        }
        for (const char* tag : {"PIMLASER", "BLADE"})
            for (eng::Object* o : w.objectsWithTag(tag)) {
                eng::Vec2 p = o->transform.position();
                fprintf(stderr, "  %s %s at (%.2f,%.2f) d=%.2f\n", tag, o->name.c_str(), p.x, p.y, eng::distance(p, me));
            }
        for (auto& b : beams_) fprintf(stderr, "  beam a=(%.2f,%.2f) dir=(%.2f,%.2f) len=%.1f from=%.2f until=%.2f dist=%.2f\n", b.a.x, b.a.y, b.dir.x, b.dir.y, b.len, b.from, b.until, segmentDistance(me, b.a, b.dir, b.len) - b.half);
    }
    if (db && !db->PlayerDeath) dbgDead_ = false;
#endif
    // Dead, or being revived: the stick is gone until the hero may walk.
    eng::Object* stick = stick_.get();
    if (!stick || !stick->activeInScene()) {
        stick = w.findObject("Canvas/joyStickR(Clone)");
        if (!stick) stick = w.findObject("Canvas/joyStickL(Clone)");
    }
    // Earlier decisions whose thumb lag is up.
    while (!pending_.empty() && pending_.front().at <= w.now() + 1e-6) {
        Act a = pending_.front();
        pending_.pop_front();
        if (a.press) pressPending_ = false;
        perform(w, a);
    }
    if (!hero || !db || !stick) {
        release(w);
        pending_.clear();
        pressPending_ = false;
        return;
    }
    SkillManager* skills = skills_.get();
    eng::Vec2 me = hero->transform.position();
#ifdef TALVO_BOT_TRACE
    if (getenv("BOTTRACE") && frames_ % 6 == 0 && w.now() > atof(getenv("BOTTRACE")) && w.now() < atof(getenv("BOTTRACE")) + 15) {
        fprintf(stderr, "t=%.2f me=(%.2f,%.2f) fire=%d%d%d%d%d", w.now(), me.x, me.y, (int)db->SkillFiring[0], (int)db->SkillFiring[1], (int)db->SkillFiring[2], (int)db->SkillFiring[3], (int)db->SkillFiring[4]);
        for (eng::Object* o : w.objectsWithTag("ENEMY")) {
            auto* ec = o->get<EnemyCtrl>();
            if (!ec || ec->Live) continue;
            eng::Vec2 p = o->transform.position();
            fprintf(stderr, " | %s (%.2f,%.2f) d=%.2f a=%.2f rot=%d sp=%.1f hp=%d", ec->Kind.c_str(), p.x, p.y, eng::distance(p, me), ec->sp.get() ? ec->sp->color.a : -1.f, ec->rotationBool, ec->MovingSpeed, ec->hp);
        }
        fprintf(stderr, "\n");
    }
#endif
    gather(w, me);

    float speed = 2;
    if (auto* js = stick->get<JoyStick>()) speed = js->PlayerMovingSpeed;

    // The enemy to shoot: hittable (inside the walls), nearest first, a
    // marked one preferred since the next hit on it is the heavy one.
    EnemyCtrl* target = nullptr;
    float best = 1e9f;
    for (eng::Object* o : w.objectsWithTag("ENEMY")) {
        auto* ec = o->get<EnemyCtrl>();
        auto* body = o->get<eng::CircleCollider>();
        if (!ec || ec->DieBool || ec->Live != 0 || !ec->started() || !body || !body->enabled()) continue;
        if (profile_.notice > 0 && (!firstSeen_.count(o) || w.now() - firstSeen_[o] < profile_.notice - 1e-6)) continue;
        eng::Vec2 p = o->transform.position();
        float reachIn = body->radius * std::abs(o->transform.lossyScale().x);
        if (p.y - reachIn > top_ - kWallInset || p.y + reachIn < bottom_ + kWallInset ||
            p.x - reachIn > right_ - kWallInset || p.x + reachIn < left_ + kWallInset)
            continue;
        float score = eng::distance(me, p) - (ec->hitW ? 3.f : 0.f) - (ec->IamBoss ? 1.f : 0.f);
        if (score < best) {
            best = score;
            target = ec;
        }
    }
    eng::Vec2 aim;
    if (target) {
        eng::Vec2 p = target->transform().position();
        // Lead by how it really moved last frame (a boss may stand while its
        // speed says otherwise); a blink is no velocity.
        eng::Vec2 v;
        if (auto it = prevAt_.find(&target->object()); it != prevAt_.end() && w.unscaledDelta() > 0) {
            v = (p - it->second) * (1.f / w.unscaledDelta());
            if (v.length() > 20) v = {};
        }
        // Lead the shot by its flight time.
        float t = profile_.leadShots ? eng::distance(me, p) / kShotSpeed : 0.f;
        aim = (p + v * t - me).normalized();
        if (aim.lengthSq() < 1e-6f) aim = {0, 1};
        if (profile_.aimError > 0) {
            float e = noise() * profile_.aimError, c = eng::cos(e), sn = eng::sin(e);
            aim = {aim.x * c - aim.y * sn, aim.x * sn + aim.y * c};
        }
    }

    const bool stale = w.now() - lastProgress_ > 15;
    bool firing = false;
    for (bool f : db->SkillFiring) firing = firing || f;

    // Judge every walk and standing still.
    Candidate cands[kDirections + 1];
    float bestCost = 1e30f;
    for (int i = 0; i <= kDirections; ++i) {
        Candidate& c = cands[i];
        c.dir = i < kDirections ? unitAt(i) : eng::Vec2{};
        float cost = 0;
        eng::Vec2 end = clampToArena(me + c.dir * speed);
        cost += placeCost(end) + placeCost(clampToArena(me + c.dir * (speed * profile_.horizon)));
        // Room to keep shooting: a comfortable distance from every body
        // where it will be, more from a boss.
        for (const Body& b : bodies_) {
            if (b.until < 1e8f || b.weight < 1) continue;
            eng::Vec2 to = end - b.p;
            float d = to.length();
            float sp = b.v.length();
            eng::Vec2 there = b.chaser ? b.p + to * (std::min(d, sp) / std::max(d, 1e-4f)) : b.p + b.v;
            float gap = eng::distance(end, there) - b.r;
            float want = b.weight > 1 ? 4.5f : 2.f;
            if (gap < want) cost += (want - gap) * (want - gap) * 0.25f * b.weight;
        }
        // Out of reach of a jump or pounce that comes soon.
        for (const Beam& bm : beams_) {
            if (bm.weight >= 1 || bm.from > 1.5f) continue;
            float gap = eng::distance(end, bm.a) - (bm.len + bm.half);
            if (gap < 1.f) cost += (1.f - gap) * (1.f - gap) * 1.5f;
        }
        // Steadiness: a new heading costs a little, so the hero does not jitter.
        if (lastDir_.lengthSq() > 0 && c.dir.lengthSq() > 0) cost += (1 - eng::dot(lastDir_, c.dir)) * 0.15f;
        // Between equal walks, the one away from the crowd and toward the middle.
        if (c.dir.lengthSq() > 0) {
            eng::Vec2 away = anyEnemy_ ? (me - focus_).normalized() : eng::Vec2{};
            eng::Vec2 home = (-me).normalized();
            cost -= (eng::dot(c.dir, away) + eng::dot(c.dir, home)) * 0.05f;
        }
        // In a stalemate, close in to shooting range of the target.
        if (stale && target) {
            float d = eng::distance(end, target->transform().position());
            if (d > 4.f) cost += (d - 4.f) * 0.6f;
        }
        // Last, the dearest part: the predicted path, given up once it is
        // dearer than the best walk so far. A hero in a firing lock stands
        // still whatever the stick says.
        c.clearance = clearance(me, c.dir, speed, profile_.horizon, &cost, firing ? 0.2f : 0.f, bestCost);
        c.cost = cost;
        bestCost = std::min(bestCost, cost);
    }
    const Candidate* pick = &cands[0];
    for (const Candidate& c : cands)
        if (c.cost < pick->cost) pick = &c;
    const Candidate& still = cands[kDirections];

    // Cornered: every walk meets something within half a second. Blink to
    // the landing spot that stays clear longest.
    float blink = skills ? skills->EskillDistance : 0;
    float soon = -1e9f;
    for (const Candidate& c : cands) soon = std::max(soon, clearance(me, c.dir, speed, 0.5f, nullptr, firing ? 0.2f : 0.f));
    if (profile_.blinkOut && soon < 0.02f && ready(skills, 2) && blink > 0) {
        int bestDir = -1;
        float bestGap = soon + 0.15f;
        for (int i = 0; i < kDirections; ++i) {
            eng::Vec2 d = unitAt(i);
            eng::Vec2 land = clampToArena(me + d * blink);
            float gap = -1e9f;
            for (int j = 0; j <= kDirections; j += 2) {
                eng::Vec2 d2 = j < kDirections ? unitAt(j) : eng::Vec2{};
                gap = std::max(gap, clearance(land, d2, speed, 0.6f, nullptr, 0.05f));
            }
            gap -= placeCost(land) * 0.05f;
            if (gap > bestGap) {
                bestGap = gap;
                bestDir = i;
            }
        }
        if (bestDir >= 0) {
            act(w, {0, true, unitAt(bestDir), eng::Key::E, true});
            lastDir_ = unitAt(bestDir);
            return;
        }
    }

    if (firing) {
        // Keep facing the aim while the lock holds (an R fires at its end).
        eng::Object* rt = rTarget_.get();
        eng::Vec2 face = aim;
        if (db->SkillFiring.size() > 3 && db->SkillFiring[3] && rt && rt->activeInScene())
            face = (rt->transform.position() - me).normalized();
        if (face.lengthSq() > 0) act(w, {0, true, face, eng::Key::A, false});
        return;
    }

    // Cast when standing still for the lock is safe.
    if (target && skills && !pressPending_) {
        // Safe to stand for the lock and a little after, to walk off again.
        // Without a cast for a while (a crowd that follows every step), the
        // margin shrinks to the lock itself: fleeing forever kills nothing.
        bool pressed = w.now() - lastCast_ > 1.2;
        float pad = pressed ? 0.1f : 0.5f, gap = pressed ? 0.05f : 0.3f;
        // Nothing killed or hurt for long: a stalemate the bot would dodge
        // to the time cap. Take the risk of the lock alone.
        if (stale) {
            pad = 0;
            gap = -0.05f;
        }
        auto safeFor = [&](float t) {
            return !profile_.judgeCasts || clearance(me, {}, speed, t + pad, nullptr) > gap;
        };
        int corridor = 0;
        for (const Body& b : bodies_)
            if (b.weight >= 1 && b.until > 1e8f) {
                eng::Vec2 d = b.p - me;
                float along = eng::dot(d, aim);
                if (along > 0 && std::abs(d.x * aim.y - d.y * aim.x) < 1.6f) ++corridor;
            }
        eng::Key key = eng::Key::A;
        bool cast = false;
        bool judged = profile_.judgeCasts;
        if (ready(skills, 3) && (!judged || target->IamBoss || corridor >= 3) && safeFor(1.4f)) {
            key = eng::Key::R;
            cast = true;
            rTarget_ = &target->object();
        } else if (ready(skills, 1) &&
                   (!judged || (!target->hitW && !target->ShieldBool && (target->IamBoss || target->hp >= 250))) &&
                   safeFor(0.35f)) {
            key = eng::Key::W;
            cast = true;
        } else if (ready(skills, 0) && safeFor(0.35f)) {
            key = eng::Key::Q;
            cast = true;
        } else if (ready(skills, 4) && safeFor(0.35f)) {
            key = eng::Key::A;
            cast = true;
        }
        if (cast) {
            act(w, {0, true, aim, key, true});
            lastCast_ = w.now();
            return;
        }
    }

    (void)still;
    if (pick->dir.lengthSq() < 1e-6f) {
        act(w, {0, false, {}, eng::Key::A, false});
        lastDir_ = {};
        return;
    }
    lastDir_ = pick->dir;
    act(w, {0, true, thumb(pick->dir), eng::Key::A, false});
}

std::string Bot::summary(const eng::World& w, bool withWall) const {
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return summaryLine(w.find<PlayerDatabase>(), kills, w.now(), wall, withWall);
}

}  // namespace talvo
