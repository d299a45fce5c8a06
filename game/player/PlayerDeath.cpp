// The end of a run for the hero: hits, the shield, death, the angel's
// revival and the game-over sequence. The routines read like their step
// lists: one statement per step, one wait per pause.
#include <algorithm>

#include "game/hud/UIManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/sound/SoundManager.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {
void show(const eng::Ref<eng::Object>& o, bool on) {
    if (auto* p = o.get()) p->setActive(on);
}
template <class C>
void showOwner(const eng::Ref<C>& c, bool on) {
    if (auto* p = c.get()) p->object().setActive(on);
}
eng::SpriteRenderer* spriteOf(const eng::Ref<eng::Object>& o) {
    auto* p = o.get();
    return p ? p->get<eng::SpriteRenderer>() : nullptr;
}
bool angelBought(const PlayerDatabase& db) { return db.ItemBuy.size() > 7 && db.ItemBuy[7]; }
}  // namespace

void PlayerCtrl::onStart() {
    stage = eng::find<StageManager>();
    startRoutine(RunWatch());
}

eng::Routine PlayerCtrl::RunWatch() {
    while (true) {
        auto* s = stage.get();
        if (s && s->RunWon) break;
        co_await eng::nextFrame();
    }
    RunClear();
}

void PlayerCtrl::onTriggerEnter(eng::Collider& other) {
    auto* db = database.get();
    auto* hit = co.get();
    if (!db || !hit || db->PlayerDeath || GameOverBool) return;
    const std::string& tag = other.object().tag;
    const bool body = tag == "ENEMY" || tag == "BLADE";
    // Contacts of one step all arrive even after the first has switched the
    // hit area off; only the first counts, so one step never brings both a
    // revival and a game over. But a body kills with the shield up, so one
    // that comes after a laser the shield took in this same step wins, as
    // it would have had it come first: the shield is not spent.
    if (!hit->enabled()) {
        if (!body || absorbedFrame != eng::Time::frameCount()) return;
        UndoAbsorb();
    }
    if (body) {
        GameOver();
    } else if (tag == "PIMLASER") {
        if (ProjectileShiled) {
            hit->setEnabled(false);
            ProjectileShiled = false;
            absorbedFrame = eng::Time::frameCount();
            GrimEffect();
        } else {
            GameOver();
        }
    }
}

void PlayerCtrl::UndoAbsorb() {
    ProjectileShiled = true;
    absorbedFrame = ~uint64_t(0);
    if (grimC) stopRoutine(grimC);
    grimC = {};
    show(Grimsus, false);
    show(GrimGrey, false);
}

void PlayerCtrl::GameOver() {
    auto* db = database.get();
    PlayerDie();
    if (angelBought(*db) && !AngerOneTime) {
        AngerOneTime = true;
        show(AngerGrey, true);
        rebirthC = startRoutine(PlayerRebirth());
    } else {
        GameOverBool = true;
        startRoutine(UIEffect());
    }
}

void PlayerCtrl::PlayerDie() {
    auto* db = database.get();
    db->PlayerDeath = true;
    if (auto* c = co.get()) c->setEnabled(false);
    if (auto* a = ani.get()) {
        for (const char* b : {"q", "e", "r", "rebirth", "default", "run"}) a->setBool(b, false);
        a->setBool("death", true);
    }
    DestroyJoyStick(symmetry);
    falseSkillButton(db->Symmetry);
}

eng::Routine PlayerCtrl::PlayerRebirth() {
    auto* db = database.get();
    if (db->Arrow) show(Arrow, false);
    co_await eng::wait(1.0);
    if (auto* a = ani.get()) a->setBool("death", false);
    co_await eng::wait(0.5);
    show(Angel, true);
    co_await eng::wait(0.8);
    if (auto* a = ani.get()) a->setBool("rebirth", true);
    co_await eng::wait(1.5);
    if (auto* a = ani.get()) {
        a->setBool("rebirth", false);
        a->setBool("default", true);
    }
    show(Angel, false);
    co_await eng::wait(0.5);

    // He can walk from here on, but is not hittable until the blink ends.
    InstantiateJoyStick(symmetry);
    trueSkillButton(db->Symmetry);
    if (db->Arrow) show(Arrow, true);
    eng::Ref<eng::SpriteRenderer> sprite(spriteOf(PlayerObject));
    for (int i = 0; i < 10; ++i) {
        if (auto* s = sprite.get()) s->setAlpha(0.3f);
        co_await eng::wait(0.15);
        if (auto* s = sprite.get()) s->setAlpha(0.7f);
        co_await eng::wait(0.15);
    }
    if (auto* s = sprite.get()) s->setAlpha(1);
    co_await eng::wait(0.3);
    rebirthC = {};
    PlayerDefault();
}

eng::Routine PlayerCtrl::UIEffect() {
    auto* db = database.get();
    BankedClear = db->StageClear;
    if (auto* u = ui.get()) u->FirstSave();
    // A won run is banked the same way, without the death cry.
    if (!ClearBool)
        if (auto* s = sound.get()) s->talvoDeath();
    if (db->Arrow) show(Arrow, false);
    co_await eng::wait(1.8);
    // A won run shows the panel's own won look in place of the game-over title.
    if (ClearBool)
        if (auto* panel = GameOverPanel.get()) {
            show(panel->child("WonLook"), true);
            show(panel->child("Title"), false);
        }
    show(GameOverPanel, true);
    co_await eng::wait(1.0);
    showOwner(GoldText, true);
    if (auto* u = ui.get())
        if (auto* t = GoldText.get()) u->GoldEffect(*t);
    co_await eng::wait(1.0);
    showOwner(ScoreText, true);
    if (auto* u = ui.get())
        if (auto* t = ScoreText.get()) u->ScoreEffect(*t);
    co_await eng::wait(1.0);
    EmblemCtlr();
}

void PlayerCtrl::EmblemCtlr() {
    show(Emblem, true);
    showOwner(NowEmblem, true);
    for (int i = 0; i < 10 && size_t(i) < tier.size(); ++i) {
        if (BankedClear == i) {
            show(tier[size_t(i)], true);
            if (auto* t = NowEmblem.get(); t && size_t(i) < EmblemTitle.size()) t->text = EmblemTitle[size_t(i)];
        } else {
            show(tier[size_t(i)], false);
        }
    }
}

void PlayerCtrl::GrimEffect() {
    show(GrimGrey, true);
    grimC = startRoutine(GrimSusColor());
}

eng::Routine PlayerCtrl::GrimSusColor() {
    show(Grimsus, true);
    eng::Ref<eng::SpriteRenderer> sprite(spriteOf(Grimsus));
    float time = 0;
    float alpha = 0.5f;
    while (alpha > 0) {
        time += eng::Time::delta();
        alpha = 0.5f * (1 - std::clamp(time, 0.f, 1.f));
        if (auto* s = sprite.get()) s->setAlpha(alpha);
        co_await eng::nextFrame();
    }
    show(Grimsus, false);
    grimC = {};
    // A run that ended meanwhile keeps the hero out of reach.
    auto* db = database.get();
    if (!db->PlayerDeath && !GameOverBool)
        if (auto* c = co.get()) c->setEnabled(true);
}

void PlayerCtrl::RunClear() {
    if (GameOverBool) return;
    auto* db = database.get();
    if (rebirthC) {
        // Won while the angel was at work: the revival stops where it is.
        stopRoutine(rebirthC);
        rebirthC = {};
        show(Angel, false);
        if (auto* s = spriteOf(PlayerObject)) s->setAlpha(1);
    }
    ClearBool = true;
    GameOverBool = true;
    db->PlayerDeath = true;
    if (auto* c = co.get()) c->setEnabled(false);
    if (auto* a = ani.get())
        for (const char* b : {"q", "e", "r", "death", "rebirth", "default", "run"}) a->setBool(b, false);
    DestroyJoyStick(symmetry);
    falseSkillButton(db->Symmetry);
    startRoutine(UIEffect());
}

}  // namespace talvo
