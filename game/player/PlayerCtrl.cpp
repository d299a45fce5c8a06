/*
 * Sets the hero up for a run and then keeps him inside the walls while the HUD shows his static
 * charge. Creation first finds the hero's parts and the shared objects, then measures the arena,
 * builds the HUD, resets the run state and applies the purchases. That order matters: the later
 * steps use the collider, the canvas and the item boxes that the earlier ones found. The choices
 * made in the lobby are read from PlayerDatabase, and the results go back there, into SkillManager
 * and into the new stick.
 */
#include "game/player/PlayerCtrl.h"

#include <algorithm>

#include "game/hud/UIManager.h"
#include "game/player/JoyStick.h"
#include "game/skills/SkillManager.h"
#include "game/sound/SoundManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {
const char* stickTemplate(bool right) { return right ? "joyStickR" : "joyStickL"; }
const char* buttonTemplate(bool right) { return right ? "SkillButtonComR" : "SkillButtonComL"; }
// The copies are not kept in fields; the methods below find them again by this name, such as
// "joyStickR(Clone)". A renamed copy would no longer be found.
std::string copyName(const char* templateName) { return std::string(templateName) + "(Clone)"; }

// An empty reference is skipped, so a scene without some of these objects still loads.
void show(const eng::Ref<eng::Object>& o, bool on) {
    if (auto* p = o.get()) p->setActive(on);
}
template <class C>
void showOwner(const eng::Ref<C>& c, bool on) {
    if (auto* p = c.get()) p->object().setActive(on);
}
template <class C>
C* componentAt(eng::Object* root, const std::string& path) {
    eng::Object* o = root ? root->child(path) : nullptr;
    return o ? o->get<C>() : nullptr;
}
}  // namespace

void PlayerCtrl::onCreate() {
    database = eng::find<PlayerDatabase>();
    ui = eng::find<UIManager>();
    sm = eng::find<SkillManager>();
    sound = eng::find<SoundManager>();
    // PlayerDatabase must exist before the hero is created, because the setup below reads it
    // without a check.
    auto* db = database.get();

    // In edit mode the hero stays where the scene placed him.
    if (!db->EditMode) transform().setPosition({0, 0});

    PlayerObject = object().child("PlayerObject");
    Grimsus = object().child("GrimSus");
    Arrow = object().child("Arrow");
    Angel = object().child("Angel");
    ani = PlayerObject ? PlayerObject->get<eng::Animator>() : nullptr;
    co = object().getInChildren<eng::CircleCollider>();

    show(Grimsus, false);
    show(Angel, false);

    // ArenaDefault needs co from above, and ItemDefault indexes ItemBox, which UIDefault fills.
    ArenaDefault();
    UIDefault();
    PlayerDefault();
    ItemDefault();

    db->InGameScore = 0;
    db->InGameGold = 0;
}

void PlayerCtrl::onUpdate() {
    if (auto* t = StaticText.get())
        if (auto* db = database.get()) t->text = std::to_string(db->StaticStack);
    // Catches moves that did not call KeepInArena themselves.
    KeepInArena();
}

void PlayerCtrl::ArenaDefault() {
    // How far the hero's centre keeps from a wall's middle line: his fire
    // point's reach, and at least enough for his hit circle to stay off it.
    eng::Object* fire = object().child("FirePos");
    // Turning the hero swings the fire point around his centre, so its distance, not its
    // direction, is what counts.
    float reach = fire ? fire->transform.localPosition.length() : 0;
    auto* hit = co.get();
    float body = hit ? eng::TriggerWorld::worldShape(*hit).radius : 0;
    for (eng::Object* wall : object().world().objectsWithTag("WALL")) {
        auto* box = wall->get<eng::BoxCollider>();
        if (!box) continue;
        eng::TriggerWorld::Shape s = eng::TriggerWorld::worldShape(*box);
        // Walls are upright boxes along the arena's sides; the inner side
        // faces the middle of the scene.
        bool lying = s.maxX - s.minX > s.maxY - s.minY;
        float half = lying ? (s.maxY - s.minY) / 2 : (s.maxX - s.minX) / 2;
        // With reach 0.5, body 0.3 and half 0.25, keep is max(0.5, 0.55) = 0.55, so a top wall
        // centred at y = 5 stops him at 4.45. Where several walls share a side, the min and max
        // below keep the tightest limit.
        float keep = std::max(reach, body + half);
        if (lying && s.center.y > 0) ArenaMax.y = std::min(ArenaMax.y, s.center.y - keep);
        if (lying && s.center.y <= 0) ArenaMin.y = std::max(ArenaMin.y, s.center.y + keep);
        if (!lying && s.center.x > 0) ArenaMax.x = std::min(ArenaMax.x, s.center.x - keep);
        if (!lying && s.center.x <= 0) ArenaMin.x = std::max(ArenaMin.x, s.center.x + keep);
    }
}

void PlayerCtrl::KeepInArena() {
    eng::Vec2 p = transform().position();
    // std::clamp needs ArenaMin to be no greater than ArenaMax on both axes. A side without a wall
    // keeps its huge default and so does not limit him.
    eng::Vec2 in{std::clamp(p.x, ArenaMin.x, ArenaMax.x), std::clamp(p.y, ArenaMin.y, ArenaMax.y)};
    if (in != p) transform().setPosition(in);
}

void PlayerCtrl::UIDefault() {
    auto* db = database.get();
    // The stick goes on the side opposite the buttons: with Symmetry true the buttons use the R
    // template and the stick the L one.
    symmetry = !db->Symmetry;

    canvas = eng::findObject("Canvas");
    eng::Object* root = canvas.get();
    GameOverPanel = root ? root->child("GameOverPanel") : nullptr;
    ScoreText = componentAt<eng::Text>(root, "GameOverPanel/Score");
    GoldText = componentAt<eng::Text>(root, "GameOverPanel/Gold");
    StaticText = componentAt<eng::Text>(root, "ItemButtonCom/Button0/Text");
    eng::Object* panel = GameOverPanel.get();
    Emblem = panel ? panel->child("Emblem") : nullptr;
    NowEmblem = componentAt<eng::Text>(panel, "EmblemTitle");

    // A missing box is stored as null rather than left out, so indexes 0 to 2 stay valid for the
    // lines below and for ItemDefault.
    for (int i = 0; i < 3; ++i)
        ItemBox.push_back(root ? root->child("ItemButtonCom/Button" + std::to_string(i)) : nullptr);
    GrimGrey = ItemBox[1] ? ItemBox[1]->child("Grey") : nullptr;
    AngerGrey = ItemBox[2] ? ItemBox[2]->child("Grey") : nullptr;

    for (const char* name : {"Unranked", "Iron", "Bronze", "Silver", "Gold", "Platinum", "Diamond", "Master",
                             "Grandmaster", "Challenger"})
        EmblemTitle.push_back(name);
    for (int i = 0; i < 10; ++i) tier.push_back(Emblem ? Emblem->childAt(i) : nullptr);

    // The stick must come first: it takes sibling index 0 and shifts the others up, and the button
    // set is then placed at index 3 of that final order.
    InstantiateJoyStick(symmetry);
    InstantiateSkillButton(db->Symmetry);
}

void PlayerCtrl::InstantiateJoyStick(bool Symmetry) {
    eng::Object* root = canvas.get();
    eng::Object* copy = eng::instantiate(stickTemplate(Symmetry), root);
    if (!copy) return;
    // Under every other HUD element.
    copy->transform.setAsFirstSibling();
    if (auto* stick = copy->get<JoyStick>()) {
        auto* db = database.get();
        // Owning item 0 raises the walking speed from 2.0 to 2.5 units a second.
        bool boots = db->ItemBuy.size() > 0 && db->ItemBuy[0];
        stick->PlayerMovingSpeed = boots ? 2.5f : 2.0f;
    }
}

void PlayerCtrl::DestroyJoyStick(bool Symmetry) {
    eng::Object* root = canvas.get();
    if (eng::Object* copy = root ? root->child(copyName(stickTemplate(Symmetry))) : nullptr) eng::destroy(copy);
}

void PlayerCtrl::InstantiateSkillButton(bool Symmetry) {
    eng::Object* root = canvas.get();
    eng::Object* copy = eng::instantiate(buttonTemplate(Symmetry), root);
    if (copy) copy->transform.setSiblingIndex(3);
}

void PlayerCtrl::trueSkillButton(bool Symmetry) {
    eng::Object* root = canvas.get();
    if (eng::Object* copy = root ? root->child(copyName(buttonTemplate(Symmetry))) : nullptr) copy->setActive(true);
}

void PlayerCtrl::falseSkillButton(bool Symmetry) {
    eng::Object* root = canvas.get();
    if (eng::Object* copy = root ? root->child(copyName(buttonTemplate(Symmetry))) : nullptr) copy->setActive(false);
}

void PlayerCtrl::PlayerDefault() {
    auto* db = database.get();
    eng::Time::setScale(1);
    // With the hit circle off in edit mode, the hero cannot be hit through it.
    if (auto* c = co.get()) c->setEnabled(!db->EditMode);
    db->PlayerDeath = false;
    show(Arrow, db->Arrow);
    // A flag left set from an earlier run would keep JoyStick from walking the hero.
    for (size_t i = 0; i < db->SkillFiring.size(); ++i) db->SkillFiring[i] = false;
    db->QHit = false;
    if (auto* a = ani.get())
        for (const char* b : {"q", "e", "r", "death", "rebirth", "default", "run"}) a->setBool(b, false);
    trueSkillButton(db->Symmetry);
    show(GameOverPanel, false);
    showOwner(ScoreText, false);
    showOwner(GoldText, false);
    showOwner(NowEmblem, false);
    show(Emblem, false);
}

void PlayerCtrl::ItemDefault() {
    auto* db = database.get();
    auto* skills = sm.get();
    auto bought = [&](size_t i) { return i < db->ItemBuy.size() && db->ItemBuy[i]; };

    // A run starts fully charged, whether or not the static item is owned; JoyStick adds charge
    // again once the value drops below 100.
    db->StaticStack = 100;
    db->FrozenStack = true;
    if (bought(1) && skills) skills->FrozenBool = true;

    // The list is made exactly five long, so the fixed indexes below are in range whatever it held
    // before.
    db->CoolTime.resize(5, 0);
    db->CoolTime[4] = 0.7f;
    // The base cooldowns are written afresh before the level loop, so the reduction subtracted
    // there does not pile up from run to run.
    if (bought(2)) {
        db->CoolTime[0] = 4;
        db->CoolTime[1] = 6;
        db->CoolTime[2] = 4;
        db->CoolTime[3] = 15;
    } else {
        db->CoolTime[0] = 5;
        db->CoolTime[1] = 7;
        db->CoolTime[2] = 6;
        db->CoolTime[3] = 18;
    }

    if (bought(4)) {
        if (skills) skills->StaticBool = true;
        show(ItemBox[0], true);
    } else {
        show(ItemBox[0], false);
    }
    if (bought(5) && skills) skills->HydraBool = true;

    // For both the shield and the angel, owning the item shows its box and lifts the grey cover;
    // the shield also arms ProjectileShiled.
    if (bought(6)) {
        show(GrimGrey, false);
        show(ItemBox[1], true);
        ProjectileShiled = true;
    } else {
        show(GrimGrey, true);
        show(ItemBox[1], false);
        ProjectileShiled = false;
    }
    if (bought(7)) {
        show(AngerGrey, false);
        show(ItemBox[2], true);
    } else {
        show(AngerGrey, true);
        show(ItemBox[2], false);
    }

    // Looks for the level that equals d and takes that table entry. A level outside 0 to 4, or
    // beyond its table, matches nothing and leaves the value as it was. For example, at W level 2
    // with a table entry of 1.5, a base cooldown of 7 becomes 5.5.
    for (int d = 0; d < 5; ++d) {
        if (db->SkillLv.size() > 0 && d == db->SkillLv[0] && size_t(d) < db->QskillAbility.size())
            db->QskillAbil = db->QskillAbility[size_t(d)];
        if (db->SkillLv.size() > 1 && d == db->SkillLv[1] && size_t(d) < db->WskillCoolTime.size())
            db->CoolTime[1] -= db->WskillCoolTime[size_t(d)];
        if (db->SkillLv.size() > 2 && d == db->SkillLv[2] && skills && size_t(d) < db->EskillDistance.size())
            skills->EskillDistance = db->EskillDistance[size_t(d)];
    }
}

}  // namespace talvo
