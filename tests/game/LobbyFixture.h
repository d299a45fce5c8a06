#pragma once
// The real lobby scene on a temporary data folder, entered with a save file
// of chosen members, and short ways to read its widgets and sounds.
#include <memory>

#include "game/StateFixture.h"
#include "game/lobby/ShopManager.h"
#include "game/sound/SoundManager.h"

namespace talvo::testing {

class LobbyTest : public StateTest {
protected:
    // Enters "Shop" with a save file holding `members` (a returning player
    // unless firstPlayer is given), and runs its first frame.
    void enter(nlohmann::json members = nlohmann::json::object()) {
        nlohmann::json save = {{"firstPlayer", false}};
        save.update(members);
        writeSave(save.dump());
        enterWithoutSave();
    }
    void enterWithoutSave() {
        h.reset();  // one world at a time
        h = std::make_unique<eng::Harness>();
        h->load("Shop");
        h->step();
        bind();
    }
    // Leaves for the lobby again in the same app (the record survives).
    void reenter() {
        h->load("Shop");
        h->step();
        bind();
    }

    eng::Object* obj(const std::string& path) const {
        auto* canvas = h->world.findObject("Canvas");
        return canvas ? canvas->child(path) : nullptr;
    }
    bool shown(const std::string& path) const {
        auto* o = obj(path);
        EXPECT_TRUE(o) << path;
        return o && o->activeSelf();
    }
    std::string text(const std::string& path) const {
        auto* o = obj(path);
        auto* t = o ? o->get<eng::Text>() : nullptr;
        EXPECT_TRUE(t) << path;
        return t ? t->text : "";
    }
    // Taps a visible widget through the pointer dispatch.
    void tap(const std::string& path) {
        auto* o = obj(path);
        ASSERT_TRUE(o && o->activeInScene()) << path << " is not on screen";
        h->tap(eng::Harness::centerOf(o));
    }
    void showScreen(const char* tab) { tap(std::string("Tabs/") + tab); }

    // Plays of a clip recorded since the harness started.
    int plays(const std::string& clip) const {
        int n = 0;
        for (auto& c : h->audio().calls)
            if (c.op == "play" && c.name == clip) ++n;
        return n;
    }
    int musicCalls(const std::string& op) const {
        int n = 0;
        for (auto& c : h->audio().calls)
            if (c.op == op && c.id == musicId()) ++n;
        return n;
    }
    float musicVolume() const {
        float v = -1;
        for (auto& c : h->audio().calls)
            if (c.op == "volume" && c.id == musicId()) v = c.a;
        return v;
    }
    int musicId() const { return sound->BGM.get()->id(); }

    static inline const std::string kSelect = "sounds/select.mp3";
    static inline const std::string kBuy = "sounds/buy.mp3";
    static inline const std::string kLevelUp = "sounds/levelup.mp3";
    static std::string orange(const std::string& n) { return "<color=#FE8B00>" + n + "</color>"; }

    std::unique_ptr<eng::Harness> h;
    ShopManager* shop = nullptr;
    PlayerDatabase* db = nullptr;
    SoundManager* sound = nullptr;

private:
    void bind() {
        shop = h->world.find<ShopManager>();
        db = h->world.find<PlayerDatabase>();
        sound = h->world.find<SoundManager>();
        ASSERT_TRUE(shop && db && sound);
    }
};

}  // namespace talvo::testing
