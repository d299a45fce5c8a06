/*
 * Drives the run from stage to stage. A coroutine releases waves of pooled enemies by a plan per
 * stage and, in later stages, starts a laser. StageCtrl() checks the counters in every frame: it
 * ends the waves when enough enemies have come, calls the boss when enough have died and moves on
 * when the dead boss has set BossClear. Spawns are counted here in EnemyCount, deaths in
 * PlayerDatabase, where the dying enemies add them. After that check the same update puts enemies
 * whose Live is 1 back into their pools.
 */
#include "game/stage/StageManager.h"

#include <algorithm>
#include <string>

#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {

// One spawn of a wave: the position in EnemyRandomInt and the first wave in
// which it spawns.
struct Spawn {
    int position;
    int fromWave;
};
struct StagePlan {
    std::vector<Spawn> spawns;
    int laserWave;  // 0: no laser in this stage
    float laserDelay;
};

// The rhythm of the nine stages. Early stages bring only the two plain
// chasers; from stage 2 on the stage's shuffled kinds join, one more every
// other wave, and from stage 4 the laser sweeps the arena.
const std::vector<StagePlan>& stagePlans() {
    // A row holds spawns, laserWave and laserDelay. The third one spawns one enemy in waves 1 and
    // 2, two in waves 3 and 4, and three from wave 5 on.
    static const std::vector<StagePlan> plans = {
        {{{0, 1}, {0, 3}}, 0, 0},
        {{{0, 1}, {1, 3}}, 0, 0},
        {{{0, 1}, {1, 3}, {2, 5}}, 0, 0},
        {{{1, 1}, {2, 3}, {3, 5}}, 0, 0},
        {{{2, 1}, {3, 3}, {4, 5}}, 5, 13},
        {{{2, 1}, {3, 3}, {4, 5}}, 5, 10},
        {{{2, 1}, {3, 3}, {4, 5}, {5, 7}}, 7, 10},
        {{{2, 1}, {3, 3}, {4, 5}, {5, 7}, {6, 7}}, 7, 10},
        {{{2, 1}, {3, 3}, {4, 5}, {5, 7}, {6, 7}}, 7, 10},
    };
    return plans;
}

}  // namespace

EdgeMarkers EdgeMarkers::find() {
    EdgeMarkers m;
    m.side[0] = eng::findObject("EnemyPos/TopPos");
    m.side[1] = eng::findObject("EnemyPos/DownPos");
    m.side[2] = eng::findObject("EnemyPos/RightPos");
    m.side[3] = eng::findObject("EnemyPos/LeftPos");
    return m;
}

// Picks a random point along one side: a top marker at (0, 5) with k = 3 gives (3, 5.5). The extra
// 0.5 lies outside the edge; with onLine the point stays on the marker's line.
eng::Vec2 edgePoint(const EdgeMarkers& markers, int side, bool onLine) {
    int k = eng::Random::range(-8, 9);
    int m = eng::Random::range(-5, 5);
    eng::Vec2 p;
    if (side >= 0 && side < 4 && markers.side[side]) p = markers.side[side]->transform.position();
    float out = onLine ? 0.f : 0.5f;
    switch (side) {
        case 0: return {p.x + k, p.y + out};
        case 1: return {p.x + k, p.y - out};
        case 2: return {p.x + out, p.y + m};
        default: return {p.x - out, p.y + m};
    }
}

void StageManager::onCreate() {
    database = eng::find<PlayerDatabase>();
    SM = eng::find<SkillManager>();
}

void StageManager::onStart() {
    auto* db = database.get();
    if (!db) return;
    if (!db->EditMode) db->NowStage = FirstStage;
    db->StageClear = 0;
    db->EnemyDeathCount = 0;
    // Filled with 0 to 6 before IndexRandom, which shuffles in place; EnemyMaxPool is likewise set
    // before MakeDefault reads it.
    for (int i = 0; i < 7; ++i) EnemyRandomInt.push_back(i);
    EnemyMaxPool = 10;
    EnemyPack = eng::findObject("Pack/EnemyPack");
    TopPos = eng::findObject("EnemyPos/TopPos");
    DownPos = eng::findObject("EnemyPos/DownPos");
    RightPos = eng::findObject("EnemyPos/RightPos");
    LeftPos = eng::findObject("EnemyPos/LeftPos");
    PimLaserPos = eng::findObject("EnemyPos/PimLaserPos");
    MakeDefault();
    IndexRandom();
    // Holds until StageCt loads the stage's quota. It must be above 0, or StageCtrl() would find 0
    // deaths enough and call the boss at once.
    WantEnemyCount = 100;
    PimLaserDelay = 10;
    if (auto* canvas = eng::findObject("Canvas"))
        if (auto* now = canvas->child("NowStage"))
            for (int i = 0; i < 9 && i < now->transform.childCount(); ++i) {
                eng::Object* e = now->childAt(i);
                Emblem.push_back(e);
                e->setActive(false);
            }
    startRoutine(StartDelay());
}

void StageManager::onUpdate() {
    StageCtrl();
    EnemyReaspawn(MinionArray, MinionPool);
    EnemyReaspawn(MorvikArray, MorvikPool);
    EnemyReaspawn(BranokArray, BranokPool);
    EnemyReaspawn(VesparArray, VesparPool);
    EnemyReaspawn(SkarnArray, SkarnPool);
    EnemyReaspawn(DaltorArray, DaltorPool);
    EnemyReaspawn(QuorinArray, QuorinPool);
}

void StageManager::MakeDefault() {
    auto make = [&](eng::Ref<eng::Object>& tmpl, EnemyArray& array, MemoryPool& pool) {
        array.assign(EnemyMaxPool, nullptr);
        pool = MemoryPool();
        if (tmpl.get() && EnemyPack.get()) pool.Create(*tmpl.get(), EnemyMaxPool, *EnemyPack.get());
    };
    make(Minion, MinionArray, MinionPool);
    make(Morvik, MorvikArray, MorvikPool);
    make(Daltor, DaltorArray, DaltorPool);
    make(Branok, BranokArray, BranokPool);
    make(Skarn, SkarnArray, SkarnPool);
    make(Vespar, VesparArray, VesparPool);
    make(Quorin, QuorinArray, QuorinPool);
}

// Shuffles positions 2 to 6 and leaves 0 and 1 fixed. On the first call, drawing r = 4 puts 4 at
// position 2 and leaves 0, 1, 2, 3, 5, 6; the drawn value is erased, so no kind comes twice. The
// upper bound of the range has to be exclusive, as r indexes copy.
void StageManager::IndexRandom() {
    std::vector<int> copy = EnemyRandomInt;
    for (int p = 2; p <= 6 && p < int(EnemyRandomInt.size()); ++p) {
        int r = eng::Random::range(2, int(copy.size()));
        EnemyRandomInt[p] = copy[r];
        copy.erase(copy.begin() + r);
    }
}

eng::Routine StageManager::StartDelay() {
    co_await eng::wait(1);
    if (auto* db = database.get()) stageC = startRoutine(StageCtrl(db->NowStage));
}

int StageManager::PlannedStages() { return int(stagePlans().size()); }

// The shortest table decides, so an index below this is valid in all four; 9 plans with 7 bosses
// give 7 stages.
int StageManager::StageCount() const {
    auto* db = database.get();
    if (!db) return 0;
    size_t n = std::min({db->WantEnemyCount.size(), db->ReaspawnDelay.size(), BossObject.size(),
                         stagePlans().size()});
    return int(n);
}

void StageManager::StageCt(int Index) {
    auto* db = database.get();
    db->StageClear = Index + 1;
    WantEnemyCount = db->WantEnemyCount[Index];
    ReaspawnDealy = db->ReaspawnDelay[Index];
    IndexRandom();
}

// Releases one stage's waves in a loop without an end of its own; StageCtrl() ends it through
// stopAllRoutines. The player's death is tested between waves, so it does not cut short a wave
// under way.
eng::Routine StageManager::StageCtrl(int StageIndex) {
    // A stage that the tables have no row for (an edit-mode start past the
    // last stage) never starts.
    if (StageIndex < 0 || StageIndex >= StageCount()) co_return;
    StageCt(StageIndex);
    co_await eng::wait(StageIndex == 0 ? 5 : 10);
    const StagePlan& plan = stagePlans()[StageIndex];
    int ReleseCount = 0;
    bool laser = false;
    for (;;) {
        while (database->PlayerDeath) co_await eng::nextFrame();
        int r = ++ReleseCount;
        for (const Spawn& s : plan.spawns) {
            if (r < s.fromWave) continue;
            // The plan gives a position, and this stage's shuffle turns it into a kind.
            MakeStage(EnemyRandomInt[s.position]);
            if (StageIndex == 0)
                co_await eng::nextFrame();
            else
                co_await eng::wait(0.01);
        }
        // The laser flag stays true after the first start, or each later wave would add another
        // firing loop.
        if (plan.laserWave > 0 && !laser && r >= plan.laserWave) {
            laser = true;
            PimLaserDelay = plan.laserDelay;
            startRoutine(PimLaserFireC());
        }
        co_await eng::wait(ReaspawnDealy);
    }
}

void StageManager::StageCtrl() {
    auto* db = database.get();
    if (!db || RunWon) return;
    if (EnemyCount >= WantEnemyCount) {
        // The quota of enemies is out: the wave and laser loops stop, and the count is ready for
        // the next stage.
        EnemyCount = 0;
        stopAllRoutines();
    }
    if (db->EnemyDeathCount >= WantEnemyCount) {
        db->EnemyDeathCount = 0;
        BossStage = true;
        stopAllRoutines();
    }
    // BossBool lets the boss be called once, however many frames BossStage stays true. The routine
    // starts after the stopAllRoutines above, which would otherwise end it.
    if (BossStage && !BossBool) {
        BossBool = true;
        startRoutine(BossReaspawn());
    }
    if (db->BossClear) {
        db->BossClear = false;
        BossBool = false;
        BossStage = false;
        // Drops the boss's own death, which DieCtrl counted as well, from the next stage's count.
        db->EnemyDeathCount = 0;
        stopAllRoutines();
        // Past the last boss there is no stage left to start: the run is won.
        if (db->NowStage + 1 >= StageCount()) {
            Won();
            return;
        }
        db->NowStage += 1;
        if (db->NowStage < int(Emblem.size())) startRoutine(emblemEffect(Emblem[db->NowStage]));
        stageC = startRoutine(StageCtrl(db->NowStage));
    }
}

void StageManager::Won() {
    // Makes StageCtrl() return early from now on; the recycling in onUpdate goes on.
    RunWon = true;
    eng::Log::line("모든 스테이지 클리어");
}

void StageManager::MakeStage(int Index) {
    switch (Index) {
        case 0: MakeEnemy(MinionArray, MinionPool); break;
        case 1: MakeEnemy(MorvikArray, MorvikPool); break;
        case 2: MakeEnemy(SkarnArray, SkarnPool); break;
        case 3: MakeEnemy(DaltorArray, DaltorPool); break;
        case 4: MakeEnemy(VesparArray, VesparPool); break;
        case 5: MakeEnemy(BranokArray, BranokPool); break;
        case 6: MakeEnemy(QuorinArray, QuorinPool); break;
        default: break;
    }
}

eng::Vec2 StageManager::EdgePoint(int side, bool laser) const {
    EdgeMarkers m;
    m.side[0] = TopPos.get();
    m.side[1] = DownPos.get();
    m.side[2] = RightPos.get();
    m.side[3] = LeftPos.get();
    return edgePoint(m, side, laser);
}

// Takes the first empty slot, so at most EnemyMaxPool of a kind are out at once. With no free slot
// nothing spawns and EnemyCount stays, which keeps the quota to enemies that really came.
void StageManager::MakeEnemy(EnemyArray& EnemyArray, MemoryPool& EnemyPool) {
    int side = eng::Random::range(0, 4);
    for (auto& slot : EnemyArray) {
        if (slot.get()) continue;
        eng::Vec2 p = EdgePoint(side, false);
        eng::Object* enemy = EnemyPool.NewItem();
        if (!enemy) return;
        slot = enemy;
        EnemyCount += 1;
        enemy->transform.setPosition(p);
        return;
    }
}

eng::Routine StageManager::PimLaserFireC() {
    for (;;) {
        // Asked again in every frame while the player is dead, so the next shot comes as soon as
        // the player is back.
        if (database->PlayerDeath) {
            co_await eng::nextFrame();
            continue;
        }
        PimLaserFire();
        co_await eng::wait(PimLaserDelay);
    }
}

void StageManager::PimLaserFire() {
    int side = eng::Random::range(0, 4);
    eng::Vec2 p = EdgePoint(side, true);
    auto* pos = PimLaserPos.get();
    if (!pos) return;
    pos->transform.setPosition(p);
    if (auto* sm = SM.get()) sm->PimLaserFire(*pos);
}

eng::Routine StageManager::BossReaspawn() {
    co_await eng::wait(3);
    int side = eng::Random::range(0, 4);
    transform().setPosition(EdgePoint(side, false));
    int stage = database->NowStage;
    if (stage >= 0 && stage < int(BossObject.size()))
        if (auto* boss = BossObject[stage].get()) eng::instantiate(*boss, &object());
}

void StageManager::EnemyReaspawn(EnemyArray& EnemyArray, MemoryPool& EnemyPool) {
    for (auto& slot : EnemyArray) {
        auto* o = slot.get();
        if (!o) continue;
        auto* ec = o->get<EnemyCtrl>();
        // Live turns 1 at the end of DieDelay, so a dying enemy keeps its slot until then.
        // Emptying the slot lets MakeEnemy use it again.
        if (!ec || ec->Live != 1) continue;
        EnemyPool.RemoveItem(o);
        ec->Default();
        slot = nullptr;
    }
}

// Waits a second, then fades in, holds and fades out for a second each, about 5 seconds with the
// last wait; the stage's first wave comes after 10. References are tested again after waits
// because the emblem may be gone by then.
eng::Routine StageManager::emblemEffect(eng::Ref<eng::Object> targetEmblem) {
    co_await eng::wait(1);
    if (!targetEmblem.get()) co_return;
    targetEmblem->setActive(true);
    eng::Ref<eng::Image> img = targetEmblem->get<eng::Image>();
    if (!img.get()) co_return;
    eng::Color color = img->color;
    float t = 0;
    for (;;) {
        t += eng::Time::delta();
        color.a = eng::lerp(0.f, 1.f, t);
        if (!img.get()) co_return;
        img->color = color;
        if (color.a >= 1) break;
        co_await eng::nextFrame();
    }
    co_await eng::wait(1);
    t = 0;
    co_await eng::nextFrame();
    for (;;) {
        t += eng::Time::delta();
        color.a = eng::lerp(1.f, 0.f, t);
        if (!img.get()) co_return;
        img->color = color;
        if (color.a <= 0) break;
        co_await eng::nextFrame();
    }
    co_await eng::wait(1);
    t = 0;
    if (targetEmblem.get()) targetEmblem->setActive(false);
}

}  // namespace talvo
