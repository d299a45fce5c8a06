#include "game/bot/Bot.h"

#include <cmath>
#include <cstdio>

#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {

constexpr int kStickPointer = 7;  // a finger id no test or player uses
constexpr float kKeepAway = 2.2f;  // enemy bodies closer than this are dodged
constexpr float kAttackMargin = 1.0f;  // clearance kept from attack colliders
constexpr float kWantedRange = 4.0f;  // distance kept from the target
constexpr float kCastRange = 9.0f;
constexpr int kCastEvery = 12;  // frames between casts

struct Threat {
    eng::Vec2 away;  // unit direction out of the threat
    float gap;       // distance to its edge
};

// Distance from p to an enemy attack's collider, and the way out of it.
bool attackThreat(const eng::Object& o, eng::Vec2 p, Threat& out) {
    const eng::Transform& t = o.transform;
    if (auto* box = o.get<eng::BoxCollider>()) {
        if (!box->enabled()) return false;
        eng::Vec2 scale = t.lossyScale();
        eng::Vec2 centre = t.transformPoint(box->offset);
        eng::Vec2 axis = t.right(), normal = t.up();
        eng::Vec2 d = p - centre;
        float along = eng::dot(d, axis), across = eng::dot(d, normal);
        float hx = std::abs(box->size.x * scale.x) / 2, hy = std::abs(box->size.y * scale.y) / 2;
        float ox = std::max(0.f, std::abs(along) - hx), oy = std::max(0.f, std::abs(across) - hy);
        out.gap = std::sqrt(ox * ox + oy * oy);
        // Out of a long beam sideways; out of a short box straight away.
        out.away = hx > 3 * hy ? normal * (across >= 0 ? 1.f : -1.f) : d.normalized();
        if (out.away.lengthSq() < 1e-6f) out.away = normal;
        return true;
    }
    if (auto* c = o.get<eng::CircleCollider>()) {
        if (!c->enabled()) return false;
        eng::Vec2 centre = t.transformPoint(c->offset);
        float r = c->radius * std::abs(t.lossyScale().x);
        out.gap = eng::distance(p, centre) - r;
        out.away = (p - centre).normalized();
        if (out.away.lengthSq() < 1e-6f) out.away = {0, 1};
        return true;
    }
    return false;
}

}  // namespace

Bot::Bot() : start_(std::chrono::steady_clock::now()) {}

void Bot::observe(eng::World& w) {
    if (!db_.get()) db_ = w.find<PlayerDatabase>();
    if (!sm_.get()) sm_ = w.find<StageManager>();
    auto* db = db_.get();
    if (!db) return;
    // Kills: the shared death counter rises with every death and is reset by
    // the stage manager at each stage step.
    int c = db->EnemyDeathCount;
    kills += c >= lastDeathCount_ ? c - lastDeathCount_ : c;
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

void Bot::beforeFrame(eng::World& w) {
    ++frames_;
    observe(w);
    if (won) return;

    if (!hero_.get()) hero_ = w.objectWithTag("PLAYER");
    eng::Object* hero = hero_.get();
    auto* db = db_.get();
    if (!hero || !db || db->PlayerDeath) {
        release(w);
        return;
    }
    eng::Vec2 me = hero->transform.position();

    // The nearest enemy in play, and the push away from everything too close.
    EnemyCtrl* target = nullptr;
    float best = 1e9f;
    eng::Vec2 flee;
    for (eng::Object* o : w.objectsWithTag("ENEMY")) {
        auto* ec = o->get<EnemyCtrl>();
        if (!ec || ec->DieBool || ec->Live != 0 || !ec->started()) continue;
        eng::Vec2 at = o->transform.position();
        float d = eng::distance(me, at);
        if (d < best) {
            best = d;
            target = ec;
        }
        if (d < kKeepAway) flee += (me - at).normalized() * ((kKeepAway - d) / kKeepAway + 0.2f);
    }
    for (const char* tag : {"PIMLASER", "BLADE"})
        for (eng::Object* o : w.objectsWithTag(tag)) {
            Threat t;
            if (attackThreat(*o, me, t) && t.gap < kAttackMargin)
                flee += t.away * ((kAttackMargin - t.gap) / kAttackMargin + 0.5f);
        }

    // Walls: stay a unit inside the edge markers.
    eng::Vec2 inward;
    if (!markers_[0].get()) {
        EdgeMarkers found = EdgeMarkers::find();
        for (int i = 0; i < 4; ++i) markers_[i] = found.side[i];
    }
    EdgeMarkers m;
    for (int i = 0; i < 4; ++i) m.side[i] = markers_[i].get();
    if (m.side[0] && me.y > m.side[0]->transform.position().y - 1) inward.y -= 1;
    if (m.side[1] && me.y < m.side[1]->transform.position().y + 1) inward.y += 1;
    if (m.side[2] && me.x > m.side[2]->transform.position().x - 1) inward.x -= 1;
    if (m.side[3] && me.x < m.side[3]->transform.position().x + 1) inward.x += 1;

    eng::Vec2 toTarget = target ? (target->transform().position() - me).normalized() : eng::Vec2{};
    bool firing = false;
    for (bool f : db->SkillFiring) firing = firing || f;

    // Casting: turn to the target for this frame and press the next key of
    // the rotation; keep facing it while a cast holds the hero still.
    bool cast = target && best < kCastRange && frames_ % kCastEvery == 0;
    if (cast) {
        static const eng::Key rotation[] = {eng::Key::Q, eng::Key::A, eng::Key::W, eng::Key::A,
                                            eng::Key::R, eng::Key::A, eng::Key::E, eng::Key::A};
        eng::Key k = rotation[castTurn_++ % 8];
        w.input().keyDown(k);
        w.input().keyUp(k);
    }
    if ((cast || firing) && target) {
        steer(w, toTarget);
        return;
    }

    eng::Vec2 dir;
    if (flee.lengthSq() > 1e-6f) {
        dir = flee.normalized() + inward;
    } else if (target) {
        if (best > kWantedRange + 1.5f) dir = toTarget;
        else if (best < kWantedRange - 1.5f) dir = -toTarget;
        else {
            // Circle the target; turn the other way at a wall.
            if (inward.lengthSq() > 0 && eng::dot(strafe_, inward) < 0) strafe_ = -strafe_;
            dir = eng::Vec2{-toTarget.y, toTarget.x} * (strafe_.x >= 0 ? 1.f : -1.f);
        }
        dir += inward;
    } else if (me.length() > 1.5f) {
        dir = (-me).normalized();
    }
    if (dir.lengthSq() < 1e-6f) {
        release(w);
        return;
    }
    steer(w, dir.normalized());
}

void Bot::steer(eng::World& w, eng::Vec2 dir) {
    eng::Object* stick = stick_.get();
    if (!stick || !stick->activeInScene()) {
        held_ = false;
        stick = w.findObject("Canvas/joyStickR(Clone)");
        if (!stick) stick = w.findObject("Canvas/joyStickL(Clone)");
        stick_ = stick;
        if (!stick) return;
    }
    auto* rt = stick->get<eng::RectTransform>();
    if (!rt) return;
    eng::Rect r = rt->screenRect();
    float reach = std::min(r.w, r.h) * 0.45f;
    if (!held_) {
        stickCentre_ = r.center();
        pointer_ = stickCentre_;
        w.input().pointerDown(kStickPointer, pointer_);
        held_ = true;
    }
    pointer_ = stickCentre_ + dir * reach;
    w.input().pointerMove(kStickPointer, pointer_);
}

void Bot::release(eng::World& w) {
    if (!held_) return;
    w.input().pointerUp(kStickPointer, pointer_);
    held_ = false;
}

std::string Bot::summary(const eng::World& w, bool withWall) const {
    auto* db = w.find<PlayerDatabase>();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char line[160];
    int n = std::snprintf(line, sizeof line, "summary: stage=%d score=%d gold=%d kills=%d sim_s=%.1f",
                          db ? db->StageClear : 0, db ? db->InGameScore : 0, db ? db->InGameGold : 0, kills,
                          w.now());
    if (withWall) std::snprintf(line + n, sizeof line - n, " wall_s=%.2f", wall);
    return line;
}

}  // namespace talvo
