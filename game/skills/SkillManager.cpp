/*
 * Casts the hero's five attacks, lends out the objects that these and the enemies' attacks need,
 * and takes them back. A key press calls a cast method, which asks ready, takes a copy from a pool
 * at once or through a routine, and starts the cooldown. onUpdate advances the cooldown and
 * animation timers, reads the keys, and last of all collects the copies whose component says Live
 * 1. Lists indexed 0 to 4 for Q, W, E, R and the normal attack hold the state and must stay the
 * same length. UIDefault and MemorypoolDefault must both have run before a cast can launch
 * anything.
 */
#include "game/skills/SkillManager.h"

#include <cmath>

#include "game/player/PlayerCtrl.h"
#include "game/skills/EskillCtrl.h"
#include "game/skills/ItemEffects.h"
#include "game/skills/SkillCtrl.h"
#include "game/sound/SoundManager.h"
#include "game/stage/EnemyAttacks.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {

constexpr int kAttacks = 5;

void setFill(const eng::Ref<eng::Image>& img, float v) {
    if (auto* i = img.get()) i->fillAmount = v;
}
void addFill(const eng::Ref<eng::Image>& img, float d) {
    if (auto* i = img.get()) i->fillAmount += d;
}
void setActive(const eng::Ref<eng::Object>& o, bool on) {
    if (auto* p = o.get()) p->setActive(on);
}
void setTextActive(const eng::Ref<eng::Text>& t, bool on) {
    if (auto* p = t.get()) p->object().setActive(on);
}

// First slot whose reference is empty or whose object no longer exists.
int emptySlot(const SlotArray& array, int size) {
    for (int i = 0; i < size && i < int(array.size()); ++i)
        if (!array[size_t(i)].get()) return i;
    return -1;
}

// Gives back every finished copy of one slot array: a copy whose component
// T says Live 1 goes back to its pool and is made reusable.
template <class T>
void giveBack(SlotArray& array, MemoryPool& pool, int size, bool reenableCollider) {
    for (int i = 0; i < size && i < int(array.size()); ++i) {
        eng::Object* copy = array[size_t(i)].get();
        if (!copy) continue;
        T* c = copy->get<T>();
        if (!c || c->Live != 1) continue;
        // Our own projectiles switch their collider off when they finish.
        if (reenableCollider)
            if (auto* col = copy->get<eng::Collider>()) col->setEnabled(true);
        pool.RemoveItem(copy);
        // Default has to put Live back to 0: a copy lent again with Live still at 1 would be
        // collected by the next TotalRespawn.
        c->Default();
        array[size_t(i)].reset();
    }
}

}  // namespace

// ------------------------------------------------------------------ hooks

void SkillManager::onCreate() {
    database = eng::find<PlayerDatabase>();
    sound = eng::find<SoundManager>();
}

void SkillManager::onStart() {
    // The hero needs children named PlayerObject and FirePos. Without FirePos, Q, W, R and the
    // normal attack still run their cooldown but launch nothing.
    Player = eng::findObject("Player");
    if (auto* p = Player.get()) {
        PlayerObject = p->child("PlayerObject");
        FirePos = p->child("FirePos");
    }
    ani = PlayerObject.get() ? PlayerObject->get<eng::Animator>() : nullptr;
    if (auto* a = ani.get())
        for (const char* b : {"q", "e", "r", "run"}) a->setBool(b, false);

    canvas = eng::findObject("Canvas");
    UIDefault();

    SkillPack = eng::findObject("Pack/SkillPack");
    MemorypoolDefault();
}

void SkillManager::onUpdate() {
    // The code below indexes the lists without checks, so nothing runs until UIDefault has filled
    // them.
    if (ViewTime.size() < size_t(kAttacks)) return;
    // A Q hit pulls every running skill cooldown closer, once per frame.
    if (auto* db = database.get(); db && db->QHit) {
        db->QHit = false;
        for (int i = 0; i < 4; ++i) {
            if (ViewTime[size_t(i)] <= 0) continue;
            ViewTime[size_t(i)] -= db->QskillAbil;
            // The fill moves by the same share as the time: with a cooldown of 10 and QskillAbil 1
            // it drops by 0.1. A time pushed to 0 or below is wound up by SkillCoolTimeCtrl
            // further down in this same frame.
            addFill(Blue[size_t(i)], -db->QskillAbil / coolTime[size_t(i)]);
            startRoutine(HitQEffect(i));
        }
    }

    for (int i = 0; i < 4; ++i) SkillCoolTimeCtrl(i);
    SkillFireDelayCtrl(0, "q", 0.2f);
    SkillFireDelayCtrl(1, "q", 0.2f);
    SkillFireDelayCtrl(2, "q", 0.01f);
    // 1.2 s equals the two waits in RskillDelay, 0.8 + 0.4, so the SkillFiring entry stays on for
    // about the length of that routine.
    SkillFireDelayCtrl(3, "r", 1.2f);
    NormalSkillCoolTimeCtrl(4);
    SkillFireDelayCtrl(4, "q", 0.2f);

    // A key stands for its on-screen button: while the dead hero's buttons
    // are hidden (to the game-over panel, or until the revival brings them
    // back) no key casts.
    eng::Input& in = object().world().input();
    // Keys are read after the timers, so a cast made here is first counted down in the next frame.
    if (in.getKeyDown(eng::Key::Q) && buttonShown(0)) Qbutton();
    if (in.getKeyDown(eng::Key::W) && buttonShown(1)) Wbutton();
    if (in.getKeyDown(eng::Key::E) && buttonShown(2)) Ebutton();
    if (in.getKeyDown(eng::Key::R) && buttonShown(3)) Rbutton();
    if (in.getKeyDown(eng::Key::A) && buttonShown(4)) NormalAttack();

    TotalRespawn();
}

void SkillManager::onQuit() {
    for (MemoryPool* p : {&QskillPool, &WskillPool, &EskillPool, &RskillPool, &AskillPool, &FrozenPool, &HydraPool,
                          &ElectricPool, &PimLaserPool, &BrannokShadowPool, &QuorinAttackPool, &BossBrannokBallPool,
                          &BossBrannokShadowPool, &BossVesparAttackPool, &BossQuorinAttackPool, &BossTalvoQPool,
                          &BossTalvoRPool})
        p->Dispose();
}

// ------------------------------------------------------------ button set

void SkillManager::UIDefault() {
    bool right = database.get() && database->Symmetry;
    std::string set = right ? "SkillButtonComR(Clone)/Button" : "SkillButtonComL(Clone)/Button";
    // All the lists are emptied together, so a second call rebuilds them from index 0 and leaves
    // every cooldown at zero.
    Buttons.clear();
    Blue.clear();
    Grey.clear();
    HitQ.clear();
    CoolTimeText.clear();
    ViewTime.clear();
    coolTime.clear();
    fadeTime.clear();
    skillBool.clear();
    for (int i = 0; i < kAttacks; ++i) {
        eng::Object* button = canvas.get() ? canvas->child(set + std::to_string(i)) : nullptr;
        // A missing button leaves empty entries: the attack still casts.
        eng::Object* blue = button ? button->child("Blue") : nullptr;
        eng::Object* grey = button ? button->child("Grey") : nullptr;
        eng::Object* hitq = button ? button->child("HitQ") : nullptr;
        eng::Object* text = button ? button->child("Text") : nullptr;
        Buttons.push_back(button);
        Blue.push_back(blue ? blue->get<eng::Image>() : nullptr);
        Grey.push_back(grey);
        HitQ.push_back(hitq);
        CoolTimeText.push_back(text ? text->get<eng::Text>() : nullptr);
        setFill(Blue.back(), 0);
        setActive(Grey.back(), false);
        setActive(HitQ.back(), false);
        setTextActive(CoolTimeText.back(), false);
        ViewTime.push_back(0);
        // 1 holds the place until the database value is copied below, so the fill divisions by
        // coolTime have a non-zero divisor even without a database.
        coolTime.push_back(1);
        fadeTime.push_back(0);
        skillBool.push_back(false);
    }
    skillIsPlaying.assign(kAttacks, false);
    skillTime.assign(kAttacks, 0);
    if (auto* db = database.get())
        for (size_t i = 0; i < db->CoolTime.size() && i < coolTime.size(); ++i) coolTime[i] = db->CoolTime[i];
}

// --------------------------------------------------------------- casting

// Paused (time scale 0), nothing is cast: a cast then would blink the hero
// or leave a shot hanging until the game goes on.
// A set without this button (a bare test scene) leaves the key free.
bool SkillManager::buttonShown(int i) const {
    if (size_t(i) >= Buttons.size()) return true;
    const eng::Object* b = Buttons[size_t(i)].get();
    return !b || b->activeInScene();
}

bool SkillManager::ready(int i) const {
    // The size check makes this false before UIDefault has run, which is what lets the cast
    // methods index the lists directly afterwards. A countdown can end below 0, hence the
    // comparison with <= and not ==.
    return eng::Time::scale() > 0 && size_t(i) < ViewTime.size() && ViewTime[size_t(i)] <= 0;
}

void SkillManager::setAni(const char* name, bool on) {
    if (auto* a = ani.get()) a->setBool(name, on);
}

// The shot leaves FirePos within this call. The cooldown starts even when no copy was free,
// because MakePool reports nothing back.
void SkillManager::Qbutton() {
    if (!ready(0)) return;
    if (auto* s = sound.get()) s->QSound();
    StaticStackUp();
    setAni("q", true);
    if (auto* f = FirePos.get()) MakePool(SkillMaxPool, QskillPool, QskillArray, *f);
    SkillUiCtrl(0);
}

void SkillManager::Wbutton() {
    if (!ready(1)) return;
    if (auto* s = sound.get()) s->WSound();
    StaticStackUp();
    setAni("q", true);
    if (auto* f = FirePos.get()) MakePool(SkillMaxPool, WskillPool, WskillArray, *f);
    SkillUiCtrl(1);
}

void SkillManager::Ebutton() {
    if (!ready(2)) return;
    if (auto* s = sound.get()) s->ESound();
    StaticStackUp();
    setAni("e", true);
    startRoutine(EskillDelay());
    SkillUiCtrl(2);
}

void SkillManager::Rbutton() {
    if (!ready(3)) return;
    if (auto* s = sound.get()) s->RSound();
    StaticStackUp();
    setAni("r", true);
    startRoutine(RskillDelay());
    SkillUiCtrl(3);
}

// Takes the same path as Q but ends in NormalSkillUiCtrl, so no cover, fill or number is shown for
// this cooldown.
void SkillManager::NormalAttack() {
    if (!ready(4)) return;
    if (auto* s = sound.get()) s->NormalID();
    StaticStackUp();
    setAni("q", true);
    if (auto* f = FirePos.get()) MakePool(SkillMaxPool, AskillPool, AskillArray, *f);
    NormalSkillUiCtrl(4);
}

eng::Routine SkillManager::EskillDelay() {
    // The hero moves before the arrow is taken, so the arrow starts from the new place, at the
    // hero's own position and not at FirePos. The references are asked for again after each wait
    // because the objects can go away meanwhile. The "e" flag goes off 0.05 + 0.6 = 0.65 s after
    // the cast.
    if (auto* p = Player.get()) {
        p->transform.localPosition += p->transform.up() * EskillDistance;
        // A blink towards a wall stops where a walk would.
        if (auto* hero = p->get<PlayerCtrl>()) hero->KeepInArena();
    }
    co_await eng::wait(0.05);
    if (auto* p = Player.get()) MakePool(SkillMaxPool, EskillPool, EskillArray, *p);
    co_await eng::wait(0.6);
    setAni("e", false);
}

eng::Routine SkillManager::RskillDelay() {
    // The barrage appears 0.8 s into the cast and takes FirePos as it is then, so a hero who moved
    // during the wait fires from the new place.
    co_await eng::wait(0.8);
    if (auto* f = FirePos.get()) MakePool(SkillMaxPool, RskillPool, RskillArray, *f);
    co_await eng::wait(0.4);
    setAni("r", false);
}

void SkillManager::SkillUiCtrl(int Index) {
    // Starts two separate clocks: skillTime with skillIsPlaying times the animation and counts up,
    // while ViewTime with skillBool times the cooldown and counts down. Callers must have passed
    // ready, as the index is not checked here.
    size_t i = size_t(Index);
    skillTime[i] = 0;
    skillIsPlaying[i] = true;
    skillBool[i] = true;
    setFill(Blue[i], 1);
    setActive(Grey[i], true);
    ViewTime[i] = coolTime[i];
    setTextActive(CoolTimeText[i], true);
}

void SkillManager::NormalSkillUiCtrl(int Index) {
    size_t i = size_t(Index);
    skillTime[i] = 0;
    skillIsPlaying[i] = true;
    skillBool[i] = true;
    ViewTime[i] = coolTime[i];
}

void SkillManager::SkillCoolTimeCtrl(int Index) {
    size_t i = size_t(Index);
    // skillBool marks a cooldown that still has to be wound up. It stays on until ViewTime reaches
    // 0, so the cover and the number are switched off once per cooldown and idle buttons are left
    // alone.
    if (!skillBool[i]) return;
    float dt = eng::Time::delta();
    ViewTime[i] -= dt;
    // With a cooldown of 8 and a frame of 0.02 s the fill drops by 0.0025, so it runs from 1 to 0
    // in step with ViewTime.
    addFill(Blue[i], -dt / coolTime[i]);
    auto* text = CoolTimeText[i].get();
    if (text) text->text = ViewTime[i] <= 1 ? eng::fmt::N1(ViewTime[i]) : eng::fmt::N0(ViewTime[i]);
    if (ViewTime[i] <= 0) {
        skillBool[i] = false;
        setActive(Grey[i], false);
        setTextActive(CoolTimeText[i], false);
        if (text) text->text = eng::fmt::N0(ViewTime[i]);
    }
}

void SkillManager::NormalSkillCoolTimeCtrl(int Index) {
    size_t i = size_t(Index);
    if (!skillBool[i]) return;
    ViewTime[i] -= eng::Time::delta();
    if (ViewTime[i] <= 0) skillBool[i] = false;
}

void SkillManager::SkillFireDelayCtrl(int Index, const std::string& AniName, float Delay) {
    size_t i = size_t(Index);
    if (!skillIsPlaying[i]) return;
    auto* db = database.get();
    if (db && i < db->SkillFiring.size()) db->SkillFiring[i] = true;
    // Time is added up frame by frame, so the end falls on the first frame at or past Delay: with
    // frames of 0.016 s and a Delay of 0.2 that is the 13th call, at 0.208.
    skillTime[i] += eng::Time::delta();
    if (skillTime[i] >= Delay) {
        skillIsPlaying[i] = false;
        if (db && i < db->SkillFiring.size()) db->SkillFiring[i] = false;
        if (auto* a = ani.get()) a->setBool(AniName, false);
    }
}

void SkillManager::StaticStackUp() {
    auto* db = database.get();
    if (!db) return;
    // A cast adds 10, so ten casts fill an empty stack; 95 would become 105 and is cut to 100.
    // ElecMake spends the stack once it is full.
    db->StaticStack += 10;
    if (db->StaticStack > 100) db->StaticStack = 100;
}

eng::Routine SkillManager::HitQEffect(int Index) {
    size_t i = size_t(Index);
    setActive(HitQ[i], true);
    eng::Ref<eng::Image> img = HitQ[i].get() ? HitQ[i]->get<eng::Image>() : nullptr;
    fadeTime[i] = 0;
    float alpha = eng::lerp(0.5f, 0.f, fadeTime[i]);
    if (auto* p = img.get()) p->setAlpha(alpha);
    // fadeTime runs at twice real time, so alpha goes from 0.5 to 0 in half a second and is 0.25
    // halfway. The HitQ object stays active afterwards at alpha 0; without an image the loop still
    // runs out.
    while (alpha > 0) {
        fadeTime[i] += 2 * eng::Time::delta();
        alpha = eng::lerp(0.5f, 0.f, fadeTime[i]);
        if (auto* p = img.get()) p->setAlpha(alpha);
        co_await eng::nextFrame();
    }
}

void SkillManager::TargetFind(eng::Object& look, eng::Object& target) {
    eng::Vec2 a = look.transform.position(), b = target.transform.position();
    // 57.29578 turns radians into degrees. A target to the right gives 0 and one straight above
    // gives 90, so it is the object's x axis that ends up pointing at the target.
    look.transform.setRotation(eng::atan2(b.y - a.y, b.x - a.x) * 57.29578f);
}

// ----------------------------------------------------------------- pools

void SkillManager::MemorypoolDefault() {
    eng::Object* pack = SkillPack.get();
    auto make = [&](eng::Ref<eng::Object>& original, int size, MemoryPool& pool, SlotArray& array) {
        // The slot array is as long as its pool, so a free slot and a free copy go together. It is
        // sized even without a template, with all its slots empty.
        array.assign(size_t(size), nullptr);
        // A template that the scene does not provide leaves its pool empty:
        // its takes then find no copy and do nothing.
        if (original.get() && pack) pool.Create(*original, size, *pack);
    };
    EnemySkillMaxPool = 20;
    make(PimLaser, EnemySkillMaxPool, PimLaserPool, PimLaserArray);
    make(BrannokShadow, EnemySkillMaxPool, BrannokShadowPool, BrannokShadowArray);
    make(QuorinAttack, EnemySkillMaxPool, QuorinAttackPool, QuorinAttackArray);
    SkillMaxPool = 5;
    make(Qskill, SkillMaxPool, QskillPool, QskillArray);
    make(Wskill, SkillMaxPool, WskillPool, WskillArray);
    make(Eskill, SkillMaxPool, EskillPool, EskillArray);
    make(Rskill, SkillMaxPool, RskillPool, RskillArray);
    make(Askill, SkillMaxPool, AskillPool, AskillArray);
    make(Frozen, SkillMaxPool, FrozenPool, FrozenArray);
    make(Hydra, SkillMaxPool, HydraPool, HydraArray);
    make(Electric, SkillMaxPool, ElectricPool, ElectricArray);
    BossSkillMaxPool = 20;
    make(BossBrannokShadow, BossSkillMaxPool, BossBrannokShadowPool, BossBrannokShadowArray);
    make(BossBrannokBall, BossSkillMaxPool, BossBrannokBallPool, BossBrannokBallArray);
    make(BossVesparAttack, BossSkillMaxPool, BossVesparAttackPool, BossVesparAttackArray);
    make(BossQuorinAttack, BossSkillMaxPool, BossQuorinAttackPool, BossQuorinAttackArray);
    make(BossTalvoQ, BossSkillMaxPool, BossTalvoQPool, BossTalvoQArray);
    make(BossTalvoR, BossSkillMaxPool, BossTalvoRPool, BossTalvoRArray);
}

eng::Object* SkillManager::take(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos, bool turn) {
    // A slot is found before a copy is lent: a copy without a slot would stay active, since
    // giveBack looks for finished copies through the slots.
    int slot = emptySlot(Array, MaxPool);
    if (slot < 0) return nullptr;
    eng::Object* copy = Pool.NewItem();
    Array[size_t(slot)] = copy;
    if (!copy) return nullptr;
    copy->transform.setPosition(Pos.transform.position());
    if (turn) copy->transform.setRotation(Pos.transform.rotation());
    return copy;
}

void SkillManager::MakePool(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos) {
    take(MaxPool, Pool, Array, Pos, true);
}

void SkillManager::MakeItemPool(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos) {
    take(MaxPool, Pool, Array, Pos, false);
}

// Shared by Q, W, R and the normal attack, whose copies all carry SkillCtrl; the E arrow has a
// component of its own.
void SkillManager::PlayerSkillReaspawn(SlotArray& array, MemoryPool& memoryPool) {
    giveBack<SkillCtrl>(array, memoryPool, SkillMaxPool, true);
}
void SkillManager::ESkillReaspawn(SlotArray& array, MemoryPool& memoryPool) {
    giveBack<EskillCtrl>(array, memoryPool, SkillMaxPool, true);
}
void SkillManager::FrozenReaspawn() { giveBack<FrozenCtrl>(FrozenArray, FrozenPool, SkillMaxPool, true); }
void SkillManager::HydraReaspawn() { giveBack<HydraCtrl>(HydraArray, HydraPool, SkillMaxPool, true); }
void SkillManager::ElectricReaspawn() { giveBack<ElectricCtrl>(ElectricArray, ElectricPool, SkillMaxPool, true); }
void SkillManager::EnemyLaserReaspawn() {
    giveBack<PimLaserCtrl>(PimLaserArray, PimLaserPool, EnemySkillMaxPool, false);
}
void SkillManager::BrannokShadowReaspawn() {
    giveBack<BrannokShadowCtrl>(BrannokShadowArray, BrannokShadowPool, EnemySkillMaxPool, false);
}
void SkillManager::QuorinAttackReaspawn() {
    giveBack<QuorinAttackCtrl>(QuorinAttackArray, QuorinAttackPool, EnemySkillMaxPool, false);
}
void SkillManager::BossBrannokShadowReaspawn() {
    giveBack<BrannokShadowCtrl>(BossBrannokShadowArray, BossBrannokShadowPool, BossSkillMaxPool, false);
}
void SkillManager::BossBrannokBallReaspawn() {
    giveBack<BossBranokBallCtrl>(BossBrannokBallArray, BossBrannokBallPool, BossSkillMaxPool, false);
}
void SkillManager::BossVesparAttackReaspawn() {
    giveBack<BossVespraAttackCtrl>(BossVesparAttackArray, BossVesparAttackPool, BossSkillMaxPool, false);
}
// The boss laser's component derives from the caster's, which carries Live.
void SkillManager::BossQuorinAttackReaspawn() {
    giveBack<QuorinAttackCtrl>(BossQuorinAttackArray, BossQuorinAttackPool, BossSkillMaxPool, false);
}
void SkillManager::BossTalvoQReaspawn() {
    giveBack<BossTalvoAttack>(BossTalvoQArray, BossTalvoQPool, BossSkillMaxPool, false);
}
void SkillManager::BossTalvoRReaspawn() {
    giveBack<BossTalvoAttack>(BossTalvoRArray, BossTalvoRPool, BossSkillMaxPool, false);
}

void SkillManager::TotalRespawn() {
    // A pool left out of this list would run dry: with five slots filled and none given back, the
    // sixth take finds no slot and returns null. A new pool belongs here and in onQuit.
    PlayerSkillReaspawn(QskillArray, QskillPool);
    PlayerSkillReaspawn(WskillArray, WskillPool);
    ESkillReaspawn(EskillArray, EskillPool);
    PlayerSkillReaspawn(RskillArray, RskillPool);
    PlayerSkillReaspawn(AskillArray, AskillPool);
    EnemyLaserReaspawn();
    BrannokShadowReaspawn();
    QuorinAttackReaspawn();
    FrozenReaspawn();
    HydraReaspawn();
    ElectricReaspawn();
    BossBrannokShadowReaspawn();
    BossBrannokBallReaspawn();
    BossVesparAttackReaspawn();
    BossQuorinAttackReaspawn();
    BossTalvoQReaspawn();
    BossTalvoRReaspawn();
}

// ---------------------------------------------------------- item effects

void SkillManager::FrozenMake(eng::Object& Pos) {
    auto* db = database.get();
    // FrozenStack is the lock that FrozenGet closes for 2 s. A field lasts about 1 + 1.5 + 1 = 3.5
    // s, so two can overlap, well within the five copies.
    if (!FrozenBool || !db || !db->FrozenStack) return;
    startRoutine(FrozenGet());
    if (auto* s = sound.get()) s->FrozenSound();
    MakeItemPool(SkillMaxPool, FrozenPool, FrozenArray, Pos);
}

eng::Routine SkillManager::FrozenGet() {
    if (auto* db = database.get()) db->FrozenStack = false;
    co_await eng::wait(2);
    if (auto* db = database.get()) db->FrozenStack = true;
}

void SkillManager::ElecMake(eng::Object& Pos) {
    auto* db = database.get();
    if (!StaticBool || !db || db->StaticStack < 100) return;
    // The whole charge goes at once, and it takes ten more casts to reach 100 again.
    db->StaticStack = 0;
    MakeItemPool(SkillMaxPool, ElectricPool, ElectricArray, Pos);
}

void SkillManager::HydraMake(eng::Object& Pos) {
    // There is no lock or charge here: a call makes a ring whenever a slot is free, and a ring
    // lasts for DelatTime, 0.5 s by default.
    if (HydraBool) MakeItemPool(SkillMaxPool, HydraPool, HydraArray, Pos);
}

// --------------------------------------------------------- enemy attacks

void SkillManager::PimLaserFire(eng::Object& pos) {
    eng::Object* laser = take(EnemySkillMaxPool, PimLaserPool, PimLaserArray, pos, true);
    if (!laser) return;
    // Replaces the rotation taken from pos; without an object tagged PLAYER the laser keeps facing
    // the way pos does.
    if (eng::Object* player = object().world().objectWithTag("PLAYER")) TargetFind(*laser, *player);
}
void SkillManager::QuorinFire(eng::Object& pos) {
    take(EnemySkillMaxPool, QuorinAttackPool, QuorinAttackArray, pos, true);
}
void SkillManager::BrannokShadowMake(eng::Object& pos) {
    take(EnemySkillMaxPool, BrannokShadowPool, BrannokShadowArray, pos, true);
}
void SkillManager::BossBrannokShadowMake(eng::Object& pos) {
    take(BossSkillMaxPool, BossBrannokShadowPool, BossBrannokShadowArray, pos, true);
}
void SkillManager::BossBrannokBallMake(eng::Object& pos0, eng::Object& pos1, eng::Object& pos2, eng::Object& pos3,
                                       eng::Object& pos4) {
    // A volley uses five of the 20 slots, so four volleys can be out at once. With fewer slots
    // free, the first positions get their ball and the rest get none.
    for (eng::Object* p : {&pos0, &pos1, &pos2, &pos3, &pos4})
        take(BossSkillMaxPool, BossBrannokBallPool, BossBrannokBallArray, *p, true);
}
void SkillManager::BossVesparAttackMake(eng::Object& pos) {
    take(BossSkillMaxPool, BossVesparAttackPool, BossVesparAttackArray, pos, true);
}
void SkillManager::BossQuorinFire(eng::Object& pos) {
    take(BossSkillMaxPool, BossQuorinAttackPool, BossQuorinAttackArray, pos, true);
}
void SkillManager::BossTalvoQMake(eng::Object& pos) {
    // This attack and the R one below use the same component but separate pools, so a full Q pool
    // does not hold back R.
    take(BossSkillMaxPool, BossTalvoQPool, BossTalvoQArray, pos, true);
}
void SkillManager::BossTalvoRMake(eng::Object& pos) {
    take(BossSkillMaxPool, BossTalvoRPool, BossTalvoRArray, pos, true);
}

}  // namespace talvo
