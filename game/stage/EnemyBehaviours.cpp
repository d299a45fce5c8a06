// The kinds' own routines. Each one steers its enemy only through the
// controller's fields and animator, and attacks only by asking the skill
// manager for a pooled attack object. A routine is stopped at death and while
// the hero is dead; it then starts again from its first step, so whatever it
// keeps between steps is local to one run.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/skills/SkillManager.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"

namespace talvo {

namespace {

void setParam(EnemyCtrl& e, const char* name, bool v) {
    if (auto* a = e.animator.get()) a->setBool(name, v);
}
void setParamInt(EnemyCtrl& e, const char* name, int v) {
    if (auto* a = e.animator.get()) a->setInt(name, v);
}
void rootMotion(EnemyCtrl& e, bool on) {
    if (auto* a = e.animator.get()) a->applyRootMotion = on;
}
void resetAnimator(EnemyCtrl& e) {
    if (auto* a = e.animator.get()) a->reset();
}
float alphaOf(EnemyCtrl& e) { return e.sp.get() ? e.sp->color.a : 1.f; }
SkillManager* skills(EnemyCtrl& e) { return e.sm.get(); }
// A named point of the enemy; the enemy itself when its template has none.
eng::Object& pointOr(EnemyCtrl& e, eng::Object* p) { return p ? *p : e.object(); }

// Beyond the line of an edge marker, i.e. past the arena's walls.
bool pastTheWalls(eng::Vec2 p) {
    EdgeMarkers m = EdgeMarkers::find();
    for (auto* side : m.side)
        if (!side) return false;
    return p.y > m.side[0]->transform.position().y || p.y < m.side[1]->transform.position().y ||
           p.x > m.side[2]->transform.position().x || p.x < m.side[3]->transform.position().x;
}

// Fire point indices shot in one moment.
using Shots = std::vector<int>;
// "BossQuorin"'s paired patterns, one entry per moment, 0.2 s apart.
const std::vector<Shots> kPairsOut{{8, 16}, {0, 7}, {9, 15}, {1, 6}, {10, 14}, {2, 5}, {11, 13}};
const std::vector<Shots> kPairsIn{{12}, {3, 4}, {11, 13}, {2, 5}, {10, 14}, {1, 6}};

}  // namespace

eng::Routine EnemyCtrl::NormalC() {
    for (;;) co_await eng::wait(100);
}

// "attack" shows the landing mark for the last 0.6 s before each blink
// (the whole first 0.3 s); the waits are the blink's own.
eng::Routine EnemyCtrl::BranokC() {
    setParam(*this, "attack", true);
    co_await eng::wait(0.3);
    for (;;) {
        if (auto* s = skills(*this)) s->BrannokShadowMake(object());
        co_await eng::wait(0.1);
        transform().translate({2.8f, 0});
        setParam(*this, "attack", false);
        co_await eng::wait(2.4);
        setParam(*this, "attack", true);
        co_await eng::wait(0.6);
    }
}

eng::Routine EnemyCtrl::SkarnC() {
    eng::Color color = sp.get() ? sp->color : eng::Color();
    const float start = 0, end = 1;
    bool first = false;
    float time = 0;
    co_await eng::wait(1);
    for (;;) {
        time += eng::Time::delta();
        if (!first) {
            color.a = eng::lerp(end, start, time);
            ColorCtrl(color.a);
            if (color.a <= 0) {
                co_await eng::wait(1);
                time = 0;
                first = true;
            }
        } else {
            color.a = eng::lerp(start, end, time);
            ColorCtrl(color.a);
            if (color.a >= 1) {
                co_await eng::wait(1);
                time = 0;
                first = false;
            }
        }
        co_await eng::nextFrame();
    }
}

eng::Routine EnemyCtrl::QuorinC() {
    setParam(*this, "attack", false);
    MovingBool = false;
    rotationBool = false;
    bool checkBool = false;
    co_await eng::wait(3);
    for (;;) {
        // Whole units, halves to even: 4.5 is in range, 5.5 is not.
        if (auto* t = Target.get();
            t && std::nearbyint(eng::distance(transform().position(), t->transform.position())) <= 5)
            checkBool = true;
        co_await eng::wait(0.1);
        if (checkBool) {
            if (auto* s = skills(*this)) s->QuorinFire(pointOr(*this, object().child("firePos")));
            setParam(*this, "attack", true);
            rotationBool = true;
            MovingBool = true;
            co_await eng::wait(1.5);
            setParam(*this, "attack", false);
            rotationBool = false;
            co_await eng::wait(0.3);
            MovingBool = false;
            checkBool = false;
            co_await eng::wait(0.1);
        }
        co_await eng::wait(3);
    }
}

// Root motion on for 3 s, then the special move with it off for 3 s. The
// clip of the first phase is the lunge: it moves the boss only while root
// motion is on; the special move's clip stands its ground.
eng::Routine EnemyCtrl::BossMorvikC() {
    setParam(*this, "Specific", false);
    rootMotion(*this, true);
    MovingSpeed = orSpeed;
    for (;;) {
        rootMotion(*this, true);
        setParam(*this, "Specific", false);
        co_await eng::wait(3);
        rootMotion(*this, false);
        setParam(*this, "Specific", true);
        co_await eng::wait(3);
    }
}

eng::Routine EnemyCtrl::BossSkarnC() {
    eng::Ref<EnemyFrozen> ef = object().getInChildren<EnemyFrozen>();
    if (auto* f = ef.get()) f->FrozenStop = false;
    rotationBool = false;
    MovingSpeed = orSpeed;
    const float start = 0, end = 1;
    float time = 0;
    bool first = false;
    bool FadeBool = false;
    setParam(*this, "Specific", false);
    co_await eng::wait(1);
    for (;;) {
        if (!FadeBool) {
            time += eng::Time::delta();
            ColorCtrl(eng::lerp(end, start, time));
            // The pounce's path shows over the second half of the fade.
            setParam(*this, "attack", time >= 0.5f);
        }
        if (alphaOf(*this) <= 0) {
            FadeBool = true;
            if (!first) {
                first = true;
                time = 0;
                // Back at once: the boss is never seen fully transparent.
                ColorCtrl(1);
                setParam(*this, "attack", false);
                // The pounce: straight ahead, and frost cannot slow it.
                if (auto* f = ef.get()) f->FrozenStop = true;
                setParam(*this, "Specific", true);
                rotationBool = true;
                MovingSpeed = orSpeed + 11.5f;
                co_await eng::wait(0.3);
                MovingSpeed = orSpeed;
                if (auto* f = ef.get()) f->FrozenStop = false;
                setParam(*this, "Specific", false);
                rotationBool = false;
                co_await eng::wait(2);
                first = false;
                FadeBool = false;
            }
        }
        co_await eng::nextFrame();
    }
}

eng::Routine EnemyCtrl::BossBranokC() {
    std::array<eng::Ref<eng::Object>, 5> Pos;
    for (int i = 0; i < 5; ++i) Pos[size_t(i)] = object().child("pos" + std::to_string(i));
    setParam(*this, "Specific", false);
    MovingBool = false;
    rotationBool = false;
    co_await eng::wait(1);
    // "attack" shows the landing mark for the last 0.6 s before each blink.
    co_await eng::wait(2.4);
    setParam(*this, "attack", true);
    co_await eng::wait(0.6);
    for (;;) {
        if (auto* s = skills(*this)) s->BossBrannokShadowMake(object());
        co_await eng::wait(0.1);
        transform().translate({4, 0});
        setParam(*this, "attack", false);
        MovingBool = true;
        co_await eng::wait(0.2);
        setParam(*this, "Specific", true);
        rotationBool = true;
        co_await eng::wait(0.3);
        if (auto* s = skills(*this))
            s->BossBrannokBallMake(pointOr(*this, Pos[0].get()), pointOr(*this, Pos[1].get()),
                                   pointOr(*this, Pos[2].get()), pointOr(*this, Pos[3].get()),
                                   pointOr(*this, Pos[4].get()));
        co_await eng::wait(0.9);
        setParam(*this, "Specific", false);
        MovingBool = false;
        rotationBool = false;
        co_await eng::wait(2.4);
        setParam(*this, "attack", true);
        co_await eng::wait(0.6);
    }
}

eng::Routine EnemyCtrl::BossQuorinC() {
    rotationBool = true;
    if (auto* a = animator.get()) a->speed = 1;
    std::vector<eng::Ref<eng::Object>> FirePos;
    for (int i = 0; i <= 16; ++i)
        if (auto* p = object().child(std::to_string(i))) FirePos.push_back(p);
    // A fire point the template lacks fires nothing.
    auto fire = [this, &FirePos](const Shots& shots) {
        for (int i : shots)
            if (size_t(i) < FirePos.size() && FirePos[size_t(i)].get())
                if (auto* s = skills(*this)) s->BossQuorinFire(*FirePos[size_t(i)]);
    };
    if (!SpecaiBool) {
        SpecaiBool = true;
        BossQuorinPos(transform());
        MovingBool = false;
        co_await eng::wait(1.5);
        setParam(*this, "Specific", true);
        MovingBool = true;
        co_await eng::wait(1);
        co_await eng::wait(0.5);
    } else {
        co_await eng::wait(0.5);
    }
    for (;;) {
        int pattern = eng::Random::range(0, 6);
        if (pattern == 0) {
            for (int e = 0; e <= 16; ++e) {
                fire({e});
                co_await eng::wait(0.15);
            }
        } else if (pattern == 1) {
            for (int e = 16; e >= 0; --e) {
                fire({e});
                co_await eng::wait(0.15);
            }
        } else if (pattern == 2) {
            fire({0, 1, 2, 3, 4, 5, 6, 7});
            co_await eng::wait(3);
            fire({8, 9, 10, 11, 12, 13, 14, 15, 16});
        } else if (pattern == 3) {
            fire({8, 9, 10, 11, 12, 13, 14, 15, 16});
            co_await eng::wait(3);
            fire({0, 1, 2, 3, 4, 5, 6, 7});
        } else {
            const std::vector<Shots>& moments = pattern == 4 ? kPairsOut : kPairsIn;
            for (size_t k = 0; k < moments.size(); ++k) {
                if (k > 0) co_await eng::wait(0.2);
                fire(moments[k]);
            }
        }
        co_await eng::wait(2);
        co_await eng::wait(0.5);
    }
}

eng::Routine EnemyCtrl::BossDaltorC() {
    eng::Ref<BossDaltorCtrl> bc = object().getInChildren<BossDaltorCtrl>();
    rotationBool = true;
    MovingSpeed = orSpeed;
    if (auto* b = bc.get()) b->Live = 0;
    for (;;) {
        if (auto* b = bc.get(); b && b->Live == 1) {
            RandomPos(transform());
            if (auto* t = Target.get()) TargetFind(object(), *t);
            // The gain survives restarts: orSpeed is never reset on a boss.
            if (orSpeed <= 16) {
                orSpeed += 0.6f;
                MovingSpeed = orSpeed;
            }
            // The half second it holds its aim shows the charge's line.
            setParam(*this, "attack", true);
            co_await eng::wait(0.5);
            setParam(*this, "attack", false);
            if (auto* b2 = bc.get()) {
                b2->Live = 0;
                // A wall met during the hold is otherwise forgotten, and the
                // boss charges on out of the arena for good: count it now.
                if (pastTheWalls(transform().position())) b2->Live = 1;
            }
        }
        co_await eng::nextFrame();
    }
}

eng::Routine EnemyCtrl::BossVesparC() {
    bool OneBool = false;
    setParam(*this, "Specific", false);
    for (;;) {
        if (!ShieldBool && !OneBool) {
            OneBool = true;
            co_await eng::wait(2);
            OneBool = false;
            ShieldBool = true;
        }
        if (auto* s = skills(*this)) s->BossVesparAttackMake(object());
        setParam(*this, "attack", false);
        setParam(*this, "Specific", true);
        co_await eng::wait(0.5);
        setParam(*this, "Specific", false);
        // It swells for the last half second before the next ring.
        co_await eng::wait(1.5);
        setParam(*this, "attack", true);
        co_await eng::wait(0.5);
    }
}

eng::Routine EnemyCtrl::BossTalvoC() {
    if (!SpecaiBool) {
        SpecaiBool = true;
        BossQuorinPos(transform());
    }
    setParam(*this, "exit", true);
    resetAnimator(*this);
    setParam(*this, "exit", false);
    setParam(*this, "run", false);
    setParam(*this, "vision", false);
    setParam(*this, "idle", true);
    setParamInt(*this, "attackKind", 0);
    MovingBool = false;
    rotationBool = false;
    eng::Ref<eng::Object> firPos = object().child("firePos");
    const float runTime = 1;
    const float attackBefore = 0.5f;
    setParam(*this, "idle", false);
    setParam(*this, "run", true);
    co_await eng::wait(0.3);
    for (;;) {
        setParam(*this, "idle", false);
        int RandomAttack = eng::Random::range(0, 2);
        setParam(*this, "run", true);
        MovingBool = false;
        co_await eng::wait(runTime);
        setParam(*this, "run", false);
        setParam(*this, "idle", true);
        MovingBool = true;
        co_await eng::wait(attackBefore);
        setParam(*this, "idle", false);
        bool qShot;
        if (RandomAttack == 1) {
            int QorR = eng::Random::range(0, 4);
            setParam(*this, "vision", true);
            transform().translate({2.5f, 0});
            co_await eng::wait(0.5);
            setParam(*this, "vision", false);
            qShot = QorR != 0;
        } else {
            qShot = eng::Random::range(0, 4) != 0;
        }
        if (qShot) {
            setParamInt(*this, "attackKind", 1);
            co_await eng::wait(0.39);
            if (auto* s = skills(*this)) s->BossTalvoQMake(pointOr(*this, firPos.get()));
            co_await eng::wait(0.8);
        } else {
            setParamInt(*this, "attackKind", 2);
            co_await eng::wait(1.3);
            if (auto* s = skills(*this)) s->BossTalvoRMake(pointOr(*this, firPos.get()));
            co_await eng::wait(1.2);
        }
        setParamInt(*this, "attackKind", 0);
        setParam(*this, "idle", true);
        co_await eng::wait(0.3);
    }
}

void EnemyCtrl::BossQuorinPos(eng::Transform& pos) {
    if (auto* top = eng::findObject("EnemyPos/TopPos")) pos.setPosition(top->transform.position());
}

}  // namespace talvo
