#include "game/hud/UIManager.h"

#include <algorithm>

#include "game/hud/GoldCtrl.h"
#include "game/services/GoogleAdmobManager.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveManager.h"

namespace talvo {

void UIManager::onCreate() {
    database = eng::find<PlayerDatabase>();
    save = eng::find<SaveManager>();
    admob = eng::find<GoogleAdmobManager>();
}

void UIManager::onStart() {
    auto* canvas = eng::findObject("Canvas");
    Canvas = canvas;
    if (!canvas) return;
    PausePanel = canvas->child("PausePanel");
    PauseButton = canvas->child("PauseButton");
    goldMaxPool = 30;
    if (auto* com = canvas->child("GoldCom"); com && gold.get()) goldPool.Create(*gold.get(), goldMaxPool, *com);
    goldArray.assign(size_t(goldMaxPool), nullptr);
    if (!ccamera.get()) ccamera = eng::Camera::main();
    topBand.clear();
    for (const char* path : {"RunHud/Stage", "RunHud/Score", "RunHud/Gold", "RunHud/BossBar", "ItemButtonCom",
                             "PauseButton"})
        if (auto* o = canvas->child(path))
            if (auto* rt = o->get<eng::RectTransform>()) topBand.push_back(rt);
    if (auto* panel = PausePanel.get()) {
        panel->setActive(false);
        panel->transform.setAsLastSibling();  // drawn over the rest of the HUD
    }
    if (auto* button = PauseButton.get()) button->setActive(true);
    if (auto* text = GoldPlusText.get()) text->object().setActive(false);

    eng::Ref<UIManager> self(this);
    for (auto& [path, op] : buttonBindings) {
        auto* o = canvas->child(path);
        auto* b = o ? o->get<eng::Button>() : nullptr;
        if (!b) continue;
        b->addListener([self, op = op] {
            if (auto* ui = self.get()) (ui->*op)();
        });
    }
}

void UIManager::onUpdate() {
    goldReaspawn();
    // While the back key is down the run pauses (and saves) on every frame,
    // over the game-over panel too; only the resume button resumes. A screen
    // that took the key (an ad, the leaderboard) keeps it from us.
    auto& input = object().world().input();
    if (input.back() || input.getKey(eng::Key::Escape)) Pause();
}

void UIManager::onPause(bool paused) {
    // Coming back leaves the panel up until the player resumes. A run that
    // is over keeps its game-over panel.
    auto* panel = PausePanel.get();
    if (!paused || !panel || panel->activeSelf() || Banked) return;
    Pause();
}

void UIManager::InGameScore(int value) {
    if (Banked) return;
    if (auto* db = database.get()) db->InGameScore = saturatingAdd(db->InGameScore, value);
}

float UIManager::topBandBottom() const {
    float bottom = float(eng::Screen::height);
    for (const auto& ref : topBand)
        if (auto* rt = ref.get(); rt && rt->object().activeInScene()) bottom = std::min(bottom, rt->screenRect().y);
    return bottom;
}

// A kill at the arena's edge still shows its whole label, and the second
// of rising (0.3 a frame at 60 frames a second) keeps it on screen and
// under the HUD's top band, where it would cover the score.
eng::Vec2 UIManager::insideScreen(const eng::RectTransform& rt, eng::Vec2 p) const {
    eng::Vec2 s = rt.lossyScale();
    float hw = rt.size.x * s.x * 0.5f, hh = rt.size.y * s.y * 0.5f, rise = 0.3f * 60;
    float w = float(eng::Screen::width), h = topBandBottom();
    return {std::clamp(p.x, hw, std::max(hw, w - hw)), std::clamp(p.y, hh, std::max(hh, h - hh - rise))};
}

void UIManager::InGameGold(eng::Object& target, int value) {
    if (Banked) return;
    auto* cam = ccamera.get();
    eng::Vec2 p = cam ? cam->worldToScreen(target.transform.position()) : eng::Vec2{};
    for (auto& slot : goldArray) {
        if (slot.get()) continue;
        eng::Object* label = goldPool.NewItem();
        if (!label) break;
        slot = label;
        if (auto* rt = label->get<eng::RectTransform>()) {
            rt->scale = {1, 1};
            rt->setPosition(insideScreen(*rt, p));
        }
        if (auto* t = label->get<eng::Text>()) t->text = "+ " + std::to_string(value);
        break;
    }
    // With every label busy the gold still counts.
    if (auto* db = database.get()) db->InGameGold = saturatingAdd(db->InGameGold, value);
}

void UIManager::goldReaspawn() {
    for (auto& slot : goldArray) {
        eng::Object* label = slot.get();
        if (!label) continue;
        auto* g = label->get<GoldCtrl>();
        if (!g || g->Live != 1) continue;
        goldPool.RemoveItem(label);
        g->Default();
        slot = nullptr;
    }
}

void UIManager::FirstSave() {
    auto* db = database.get();
    if (!db) return;
    Banked = true;
    auto* notice = GoldPlusText.get();
    if (db->GoldPlusAd) {
        db->GoldPlusAd = false;
        if (notice) notice->object().setActive(true);
        db->InGameGold = saturatingAdd(db->InGameGold, db->InGameGold);
    } else if (notice) {
        notice->object().setActive(false);
    }
    db->Gold = saturatingAdd(db->Gold, db->InGameGold);
    if (db->InGameScore > db->BestScore) db->BestScore = db->InGameScore;
    if (db->StageClear > db->EmblemLv) db->EmblemLv = db->StageClear;
    saveGame();
}

void UIManager::GoldEffect(eng::Text& text) {
    if (auto* db = database.get()) startRoutine(Count(float(db->InGameGold), 0, eng::Ref<eng::Text>(&text)));
}

void UIManager::ScoreEffect(eng::Text& text) {
    if (auto* db = database.get()) startRoutine(Count(float(db->InGameScore), 0, eng::Ref<eng::Text>(&text)));
}

eng::Routine UIManager::Count(float target, float current, eng::Ref<eng::Text> text) {
    // Half a second of game time, whatever the amount.
    float rate = (target - current) * 2;
    while (current < target) {
        current += rate * eng::Time::delta();
        if (auto* t = text.get()) t->text = eng::fmt::N0(current);
        co_await eng::nextFrame();
    }
    current = target;
    if (auto* t = text.get()) t->text = eng::fmt::N0(current);
}

void UIManager::Pause() {
    saveGame();
    if (auto* panel = PausePanel.get()) panel->setActive(true);
    if (auto* button = PauseButton.get()) button->setActive(false);
    eng::Time::setScale(0);
}

void UIManager::Play() {
    if (auto* panel = PausePanel.get()) panel->setActive(false);
    if (auto* button = PauseButton.get()) button->setActive(true);
    eng::Time::setScale(1);
}

void UIManager::ReStart() {
    saveGame();
    // The ad manager reloads "Stage", now and then after an interstitial.
    if (!admob.get()) admob = eng::find<GoogleAdmobManager>();
    if (auto* a = admob.get())
        a->ScreenCtrl();
    else
        eng::loadScene("Stage");
}

void UIManager::GoMenu() {
    // The time scale stays as it is; the next run sets it back to 1.
    saveGame();
    eng::loadScene("Shop");
}

void UIManager::saveGame() {
    auto* s = save.get();
    if (!s) s = eng::find<SaveManager>();
    if (s) s->Save();
}

}  // namespace talvo
