/*
 * Drives the run's on-screen readouts by polling PlayerDatabase and StageManager. onStart resolves
 * the widgets by path and settles the drawing order; onUpdate then runs four steps that remember
 * what they last showed, in members such as writtenScore, shownStage and wasDead, and so notice
 * changes without being told of them. A widget that was not found leaves its Ref null, and the
 * code that would write to it is skipped.
 */
#include "game/hud/RunHud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {
template <class T>
T* componentAt(eng::Object* root, const char* path) {
    eng::Object* o = root ? root->child(path) : nullptr;
    return o ? o->get<T>() : nullptr;
}
// Closes a share of the gap each frame; the last half unit at once.
double approach(double shown, double target, float rate, float dt) {
    // The share is capped at 1 so a long frame lands on the target instead of passing it. At rate
    // 10 a gap of 100 shrinks by 20 in a 0.02 s frame and closes whole from 0.1 s up.
    double next = shown + (target - shown) * std::min(1.0, double(rate) * double(dt));
    return std::abs(target - next) < 0.5 ? target : next;
}
}  // namespace

void RunHud::onStart() {
    database = eng::find<PlayerDatabase>();
    stage = eng::find<StageManager>();
    if (!ccamera.get()) ccamera = eng::Camera::main();
    eng::Object* canvas = eng::findObject("Canvas");
    eng::Object* hud = canvas ? canvas->child("RunHud") : nullptr;
    ScoreText = componentAt<eng::Text>(hud, "Score/Value");
    GoldText = componentAt<eng::Text>(hud, "Gold/Value");
    StageText = componentAt<eng::Text>(hud, "Stage");
    Banner = hud ? hud->child("Banner") : nullptr;
    BannerText = componentAt<eng::Text>(hud, "Banner/Text");
    BossBar = hud ? hud->child("BossBar") : nullptr;
    BossFill = componentAt<eng::RectTransform>(hud, "BossBar/Fill");
    // Read before the first bossBar call, which overwrites size.x with a scaled width.
    if (auto* f = BossFill.get()) BossFillWidth = f->size.x;
    if (auto* b = BossBar.get()) b->setActive(false);
    if (auto* b = Banner.get()) b->setActive(false);
    // Drawing order: the gold labels over the stick and the skill buttons
    // (which the hero put in front at his creation), the run's widgets over
    // the labels, the game-over and pause panels over everything.
    if (canvas && hud) {
        auto indexOf = [canvas](const eng::Object* o) {
            const auto& kids = canvas->transform.children();
            for (int i = 0; i < int(kids.size()); ++i)
                if (&kids[size_t(i)]->object() == o) return i;
            return int(kids.size());
        };
        if (eng::Object* over = canvas->child("GameOverPanel")) {
            int at = indexOf(over);
            // The index counts the siblings with the moved one taken out: hud at 2 and panel at 5
            // gives 4, directly under the panel.
            hud->transform.setSiblingIndex(indexOf(hud) < at ? at - 1 : at);
        }
        if (eng::Object* gold = canvas->child("GoldCom")) {
            // Looked up again because the move above may have changed the hud's place.
            int at = indexOf(hud);
            gold->transform.setSiblingIndex(indexOf(gold) < at ? at - 1 : at);
        }
    }
}

void RunHud::onUpdate() {
    float dt = eng::Time::delta();
    counters(dt);
    stageAndBanner(dt);
    bossBar();
    shakes();
}

void RunHud::counters(float dt) {
    auto* db = database.get();
    if (!db) return;
    shownScore = approach(shownScore, double(db->InGameScore), CountRate, dt);
    shownGold = approach(shownGold, double(db->InGameGold), CountRate, dt);
    long long s = std::llround(shownScore), g = std::llround(shownGold);
    if (s != writtenScore)
        if (auto* t = ScoreText.get()) {
            t->text = eng::fmt::N0(double(s));
            // Recorded only once the text is written, so a missing label is tried again next
            // frame.
            writtenScore = s;
        }
    if (g != writtenGold)
        if (auto* t = GoldText.get()) {
            t->text = eng::fmt::N0(double(g));
            writtenGold = g;
        }
}

void RunHud::stageAndBanner(float dt) {
    auto* db = database.get();
    if (!db) return;
    // shownStage starts at -1, so stage 0 counts as a change too and gets its banner.
    if (db->NowStage != shownStage) {
        shownStage = db->NowStage;
        std::string name = "스테이지 " + std::to_string(shownStage + 1);
        if (auto* t = StageText.get()) t->text = name;
        if (auto* t = BannerText.get()) t->text = name;
        bannerClock = 0;
        if (auto* b = Banner.get()) b->setActive(true);
    }
    if (bannerClock < 0) return;
    bannerClock += dt;
    // In over 0.2 s, out over the last 0.5 s.
    float a = std::clamp(std::min(bannerClock / 0.2f, (BannerTime - bannerClock) / 0.5f), 0.f, 1.f);
    // With BannerTime 2.2 the alpha is 0.5 at 0.1 s, 1 from 0.2 to 1.7 s, and 0.5 again at 1.95 s.
    if (auto* t = BannerText.get()) t->color.a = a;
    if (bannerClock >= BannerTime) {
        bannerClock = -1;
        if (auto* b = Banner.get()) b->setActive(false);
    }
}

void RunHud::bossBar() {
    auto* s = stage.get();
    EnemyCtrl* b = boss.get();
    // Hit points at 0 are a death the boss handles in its own update.
    auto gone = [](const EnemyCtrl* e) { return e->DieBool || e->hp <= 0 || e->object().destroyed(); };
    // Dropping a dead boss here lets the search below find a successor in the same frame; with
    // none found, the bar is hidden.
    if (b && gone(b)) b = nullptr;
    if (!b && s && s->BossBool) {
        // The stage manager makes its boss under its own object.
        for (eng::Transform* c : s->object().transform.children()) {
            auto* e = c->object().get<EnemyCtrl>();
            if (e && e->IamBoss && !gone(e) && e != boss.get()) {
                b = e;
                if (auto* cam = ccamera.get()) cam->shake(BossShakeTime, BossShakeAmount);
                break;
            }
        }
    }
    boss = b;
    if (auto* bar = BossBar.get(); bar && bar->activeSelf() != (b != nullptr)) bar->setActive(b != nullptr);
    if (!b) return;
    // Before its first frame the boss has not taken its starting hit points.
    float share = b->orHp > 0 ? std::clamp(float(b->hp) / float(b->orHp), 0.f, 1.f) : 1.f;
    // Scaled from the stored full width, not the current one, so the shrinking does not compound:
    // width 400 with 300 of 1200 hit points gives 100.
    if (auto* f = BossFill.get()) f->size.x = BossFillWidth * share;
}

void RunHud::shakes() {
    auto* db = database.get();
    if (!db) return;
    // Fires on the change from alive to dead; wasDead follows the flag, so the shake is not
    // restarted while the hero stays dead.
    if (db->PlayerDeath && !wasDead)
        if (auto* cam = ccamera.get()) cam->shake(DeathShakeTime, DeathShakeAmount);
    wasDead = db->PlayerDeath;
}

}  // namespace talvo
