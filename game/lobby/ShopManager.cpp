/*
 * Fills the lobby's screens from the scene tree and from the tables in PlayerDatabase, and turns
 * button presses into changes of that database. Set-up runs in two passes: the Default methods
 * collect nodes into parallel lists where one index means one item, skill or option, then the Load
 * methods paint the database's values onto them. A press handler changes the database first and
 * repaints the affected nodes, while gold, the ad button and the buy buttons are also refreshed
 * each frame. Purchases and options change the database in memory; the file is written when a run
 * starts or the app quits. Missing nodes are held as null and skipped, so a lookup that fails does
 * not shift the indices after it.
 */
#include "game/lobby/ShopManager.h"

#include "game/sound/SoundManager.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveManager.h"

namespace talvo {
namespace {

// Orange numbers inside the descriptions.
std::string tag(const std::string& number) { return "<color=#FE8B00>" + number + "</color>"; }

// Lookups that read past the end of a table as the default value: the
// tables are scene data and a short one must not take the lobby down.
template <class T>
T at(const std::vector<T>& v, int i) {
    // A negative index is covered too. The default is 0 for a number, false for a flag and an
    // empty string for a text, and the caller cannot tell it from a stored value.
    return i >= 0 && i < int(v.size()) ? v[i] : T{};
}
// Lists of Refs pick this overload and get a plain pointer, null for a bad index. The result can
// go straight into setActive, which skips null.
template <class T>
T* at(std::vector<eng::Ref<T>>& v, int i) {
    return i >= 0 && i < int(v.size()) ? v[i].get() : nullptr;
}

// Null is accepted here and in the helpers below, so callers can chain lookups through the scene
// tree without testing each step.
void setActive(eng::Object* o, bool on) {
    if (o) o->setActive(on);
}
void setText(eng::Text* t, const std::string& s) {
    if (t) t->text = s;
}
eng::Text* textAt(eng::Object* root, const std::string& path) {
    auto* o = root ? root->child(path) : nullptr;
    return o ? o->get<eng::Text>() : nullptr;
}
eng::Object* childAt(eng::Object* root, int i) { return root ? root->childAt(i) : nullptr; }
eng::Object* child(eng::Object* root, const std::string& path) { return root ? root->child(path) : nullptr; }

// The position in this table is the item's index everywhere: in the grid, the pictures, the
// descriptions, ItemPrice and ItemBuy. Reordering one of them alone would pair a title with
// another item's price.
const char* const kItemTitles[8] = {"엘다리아 장화", "얼어붙은 건틀릿", "삼위일체",       "셀바네",
                                    "스태틱의 단검", "굶주린 히드라",   "그림턱의 아귀", "수호 천사"};
const char* const kSkillTitles[4] = {"신비한 화살", "정수의 흐름", "비전 이동", "정조준 일격"};
const char* const kUpgradeTitles[4] = {"재사용 대기시간 감소량", "재사용 대기시간 감소", "이동거리", "피해량"};
const char* const kEmblemTitles[10] = {"Unranked", "Iron",    "Bronze", "Silver",      "Gold",
                                       "Platinum", "Diamond", "Master", "Grandmaster", "Challenger"};
// Skill levels run from 0 to kTopLevel inclusive, so a skill has five level marks but four
// upgrades. That is why loops over marks use <= and tests for a further upgrade use <.
constexpr int kItems = 8;
constexpr int kSkills = 4;
constexpr int kTopLevel = 4;

}  // namespace

// ------------------------------------------------------------ set-up

void ShopManager::onCreate() {
    // The database has to be found here, before onStart, because the set-up there already reads
    // levels, prices and options from it.
    database = eng::find<PlayerDatabase>();
    save = eng::find<SaveManager>();
    auto* db = database.get();
    // In EditMode the gold is added again at each entry into the lobby, while the emblem level and
    // best score are overwritten with fixed values.
    if (db && db->EditMode) {
        db->Gold = saturatingAdd(db->Gold, 100000);
        db->EmblemLv = 6;
        db->BestScore = 8350;
    }
}

// The order matters: the panels are looked up first, since the Default methods search inside them,
// and each Default runs before its Load, which would otherwise find empty lists and paint nothing.
void ShopManager::onStart() {
    sound = eng::find<SoundManager>();
    auto* root = eng::findObject("Canvas");
    canvas = root;
    ItemPanel = child(root, "ItemPanel");
    SkillPanel = child(root, "SkillPanel");
    EmblemPanel = child(root, "EmblemPanel");
    SetupPanel = child(root, "SetupPanel");
    HelpPanel = child(root, "HelpPanel");
    UpPanel = child(root, "UpPanel");
    AdPanel = child(root, "ADpanel");
    GoldText = textAt(UpPanel.get(), "GoldPanel/Gold");

    ItemPanelDefault();
    ItemLoad();
    SkillPanelDefault();
    SkillLoad();
    EmblemDefault();
    EmblemLoad();
    GoldLoad();
    HelpDefault();
    HelpLoad();
    SetupDefault();
    SetupLoad();
    ADpanelDefault();
    ADpanelLoad();

    // The exit panel is left out of this list, so opening or closing a pop-up does not touch it;
    // ExitPanelDefault hides it separately.
    AllPanel.push_back(AdPanel);
    AllPanel.push_back(HelpPanel);
    AllPanel.push_back(SetupPanel);
    ExitPanelDefault();
    hideAllPanels();

    // This comes after hideAllPanels, which would close the help again. HelpDefault left the tier
    // page showing, so ChampionButton switches to the other page for a first-time player.
    auto* db = database.get();
    if (db && db->FirstPlayer) {
        db->FirstPlayer = false;
        HelpOpen();
        ChampionButton();
    }
}

// Gold and the ad flag are polled, so a change made elsewhere shows up on the next frame without a
// notification. The back key is handled last because the early return would skip whatever followed
// it.
void ShopManager::onUpdate() {
    ADpanelLoad();
    GoldLoad();
    PurchaseLoad();
    if (!backKeyAsksToQuit) return;
    auto& input = object().world().input();
    if (input.getKey(eng::Key::Escape) || input.back()) setActive(ExitPanel.get(), true);
}

// ------------------------------------------------------------ lobby

void ShopManager::GameStart() {
    // Saving comes before the scene change, so purchases and options made in the lobby are in the
    // file before the run begins.
    if (auto* s = save.get()) s->Save();
    if (auto* s = sound.get()) s->BGMStop();
    eng::loadScene("Stage");
}

// Opening a pop-up starts with this call, which is what keeps two of them from being open
// together. It needs AllPanel to be filled, as onStart does.
void ShopManager::hideAllPanels() {
    for (auto& p : AllPanel) setActive(p.get(), false);
}

void ShopManager::adPanelOpen() {
    hideAllPanels();
    setActive(AdPanel.get(), true);
}
void ShopManager::HelpOpen() {
    hideAllPanels();
    setActive(HelpPanel.get(), true);
}
void ShopManager::SetupOpen() {
    hideAllPanels();
    setActive(SetupPanel.get(), true);
}
void ShopManager::adPanelClose() { hideAllPanels(); }
void ShopManager::HelpClose() { hideAllPanels(); }
void ShopManager::SetupClose() { hideAllPanels(); }

// The two help pages exclude each other. The outline is an Image on the button's own object, so it
// is the component that is disabled; deactivating the object would take the button away with it.
void ShopManager::TierButton() {
    setActive(TierPanel.get(), true);
    if (auto* o = TierbuttonOutline.get()) o->setEnabled(true);
    setActive(ChampionPanel.get(), false);
    if (auto* o = ChampionbuttonOutline.get()) o->setEnabled(false);
}

void ShopManager::ChampionButton() {
    setActive(ChampionPanel.get(), true);
    if (auto* o = ChampionbuttonOutline.get()) o->setEnabled(true);
    setActive(TierPanel.get(), false);
    if (auto* o = TierbuttonOutline.get()) o->setEnabled(false);
}

// GreenCheck holds the marks in pairs, one pair per option: 0/1 music, 2/3 effects, 4/5 Arrow, 6/7
// Symmetry. Switching the music off calls this with (1, 0), which lights mark 1 and clears mark 0.
void ShopManager::showMarkPair(int shown, int hidden) {
    setActive(at(GreenCheck, shown), true);
    setActive(at(GreenCheck, hidden), false);
}

// Sound, mark and stored flag change together in these handlers. The flag is what SetupLoad reads
// at the next entry into the lobby to restore the choice.
void ShopManager::BGMOn() {
    if (auto* s = sound.get()) s->BGMOn();
    showMarkPair(0, 1);
    if (auto* db = database.get()) db->BGMvalue = true;
}
void ShopManager::BGMOff() {
    if (auto* s = sound.get()) s->BGMmute();
    showMarkPair(1, 0);
    if (auto* db = database.get()) db->BGMvalue = false;
}
void ShopManager::SFXOn() {
    if (auto* s = sound.get()) s->SFXOn();
    showMarkPair(2, 3);
    if (auto* db = database.get()) db->SfxValue = true;
}
void ShopManager::SFXOff() {
    if (auto* s = sound.get()) s->SFXmute();
    showMarkPair(3, 2);
    if (auto* db = database.get()) db->SfxValue = false;
}
void ShopManager::ArrowOn() {
    showMarkPair(4, 5);
    if (auto* db = database.get()) db->Arrow = true;
}
void ShopManager::ArrowOff() {
    showMarkPair(5, 4);
    if (auto* db = database.get()) db->Arrow = false;
}
// The left choice is stored as false and the right one as true; SetupLoad maps them back to marks
// 6 and 7 the same way.
void ShopManager::SymmetryLeft() {
    showMarkPair(6, 7);
    if (auto* db = database.get()) db->Symmetry = false;
}
void ShopManager::SymmetryRight() {
    showMarkPair(7, 6);
    if (auto* db = database.get()) db->Symmetry = true;
}

// The save manager writes the file on the way out.
void ShopManager::ExitYes() { eng::App::quit(); }
void ShopManager::ExiteNo() { setActive(ExitPanel.get(), false); }

void ShopManager::GoldLoad() {
    if (auto* db = database.get()) setText(GoldText.get(), eng::fmt::N0(db->Gold));
}

// The two buttons occupy opposite states of one flag: adButton0On shows while GoldPlusAd is false,
// and adButton0Off replaces it once the flag is set.
void ShopManager::ADpanelLoad() {
    auto* db = database.get();
    if (!db) return;
    setActive(adButton0On.get(), !db->GoldPlusAd);
    setActive(adButton0Off.get(), db->GoldPlusAd);
}

// A missing mark is still pushed as null, so that the pair numbers used by showMarkPair keep their
// meaning.
void ShopManager::SetupDefault() {
    auto* setup = child(SetupPanel.get(), "Setup");
    for (int i = 0; i < 8; ++i) {
        auto* mark = child(setup, "ButtonCom/" + std::to_string(i) + "/Image");
        GreenCheck.push_back(mark);
        setActive(mark, false);
    }
}

// Music and effects go through their press handlers because the sound manager must be told as
// well; the flag they write back is the one just read. Arrow and Symmetry need just their marks,
// as the database already holds the value.
void ShopManager::SetupLoad() {
    auto* db = database.get();
    if (!db) return;
    if (db->BGMvalue)
        BGMOn();
    else
        BGMOff();
    // Muted music still plays, at volume 0, so switching it on resumes it.
    if (auto* s = sound.get()) s->BGMstart();
    if (db->SfxValue)
        SFXOn();
    else
        SFXOff();
    if (db->Arrow)
        showMarkPair(4, 5);
    else
        showMarkPair(5, 4);
    if (db->Symmetry)
        showMarkPair(7, 6);
    else
        showMarkPair(6, 7);
}

void ShopManager::HelpDefault() {
    auto* help = child(HelpPanel.get(), "Help");
    ChampionPanel = child(help, "ChampionPanel");
    TierPanel = child(help, "TierPanel");
    auto image = [&](const char* path) {
        auto* o = child(help, path);
        return o ? o->get<eng::Image>() : nullptr;
    };
    TierbuttonOutline = image("ButtonCom/0");
    ChampionbuttonOutline = image("ButtonCom/1");
    // Called once both pages and both outlines are known, so the help panel starts on the tier
    // page with a single outline lit.
    TierButton();
    for (int i = 0; i < 9; ++i)
        NeedScoreText.push_back(textAt(help, "TierPanel/ScrollContent/" + std::to_string(i) + "/NeedScore"));
}

void ShopManager::ADpanelDefault() {
    adButton0On = child(AdPanel.get(), "adPanel/adButton0On");
    adButton0Off = child(AdPanel.get(), "adPanel/adButton0Off");
}

void ShopManager::ExitPanelDefault() {
    ExitPanel = child(canvas.get(), "ExitPanel");
    setActive(ExitPanel.get(), false);
}

// ------------------------------------------------------------ item shop

void ShopManager::ItemPanelDefault() {
    // Cells and pictures are matched by their position among the children, whereas a press is
    // matched by the object's name against Index7, "0" to "7". The scene must therefore keep child
    // order and names in step.
    for (auto* title : kItemTitles) ItemTitle.push_back(title);
    itemDescriptionDefault();

    auto* panel = ItemPanel.get();
    auto* pictures = child(panel, "DescribePanel/ItemImage");
    auto* grid = child(panel, "ItemGrid");
    ItemDescrip = textAt(panel, "DescribePanel/Description");
    for (int i = 0; i < kItems; ++i) {
        Index7.push_back(std::to_string(i));
        auto* cell = childAt(grid, i);
        auto* cover = child(cell, "Box");
        auto* lock = child(cell, "Unlock");
        auto* picture = childAt(pictures, i);
        ItemSelect.push_back(cover);
        ItemUnlock.push_back(lock);
        ItemImage.push_back(picture);
        // The starting state is locked, covered and without a picture. ItemLoad then lifts the
        // lock from owned items and the cover from the selected one.
        setActive(lock, true);
        setActive(cover, true);
        setActive(picture, false);
    }
    ItemBuyButton = child(panel, "DescribePanel/Purchase");
}

void ShopManager::itemDescriptionDefault() {
    const std::string NL = "\n";
    // The order follows kItemTitles. The numbers in these texts are written out here and not read
    // from the database, so a change of an item's effect has to be repeated here.
    ItemDescription.push_back("이동속도 증가");
    ItemDescription.push_back("신비한 화살 적중시 3.5초간 역장을 생성합니다." + NL + "역장 안에 적들은 속도가 70% 감소합니다." +
                              NL + NL + "(재사용 대기시간 5초)");
    ItemDescription.push_back("스킬 재사용 대기시간 감소");
    ItemDescription.push_back("신비한 화살의 피해량이 " + tag("100") + "증가합니다.");
    ItemDescription.push_back("이동하거나 공격하면 충전 상태가 됩니다." + NL + "충전 상태로 공격 시 최대 5명의 대상에게 " +
                              tag("100") + "의 피해를 입힙니다.");
    ItemDescription.push_back("신비한 화살 적중시 주변의 적들에게 " + tag("50") + "의 광역피해를 입힙니다.");
    ItemDescription.push_back("원거리 피해를 1회 막아 줍니다.");
    ItemDescription.push_back("탈보를 1회 살려줍니다.");
}

// An unselected item just gets its cover back and loses its picture; the description panel, shared
// by all items, is written for the selected one alone. Callers can thus run through the cells in
// index order without a later cell wiping the text.
void ShopManager::showItem(int i, bool selected) {
    auto* db = database.get();
    if (!selected || !db) {
        setActive(at(ItemImage, i), false);
        setActive(at(ItemSelect, i), true);
        return;
    }
    auto* panel = ItemPanel.get();
    setText(textAt(panel, "DescribePanel/ItemTitle"), at(ItemTitle, i));
    setText(textAt(panel, "DescribePanel/ItemPrice"), eng::fmt::N0(at(db->ItemPrice, i)));
    setActive(at(ItemImage, i), true);
    setActive(at(ItemSelect, i), false);
    setText(ItemDescrip.get(), at(ItemDescription, i));
    setActive(ItemBuyButton.get(), !at(db->ItemBuy, i));
}

// Selection and ownership are painted separately, since an item can be selected without being
// owned. If ItemSelect lies outside 0 to 7, all cells stay covered and the description panel keeps
// its text.
void ShopManager::ItemLoad() {
    auto* db = database.get();
    if (!db) return;
    for (int i = 0; i < kItems; ++i) showItem(i, i == db->ItemSelect);
    for (int i = 0; i < kItems; ++i) setActive(at(ItemUnlock, i), !at(db->ItemBuy, i));
}

// One handler serves the whole grid and finds the cell from the name of the object last selected
// in the UI. With "3" selected, match becomes 3, item 3 is stored and shown and the other seven
// are covered. A name that matches no index returns before anything changes, so the old selection
// stands.
void ShopManager::ItemGridSelect() {
    auto* pressed = eng::ui::selected().get();
    auto* db = database.get();
    if (!pressed || !db) return;
    int match = -1;
    for (int i = 0; i < int(Index7.size()); ++i)
        if (pressed->name == Index7[i]) match = i;
    if (match < 0) return;
    for (int i = 0; i < int(Index7.size()); ++i) {
        if (i != match) {
            showItem(i, false);
            continue;
        }
        if (auto* s = sound.get()) s->ItemSelectSound();
        db->ItemSelect = i;
        showItem(i, true);
    }
}

void ShopManager::ItemPurchase() {
    auto* db = database.get();
    if (!db) return;
    int i = db->ItemSelect;
    // The tables are indexed directly below, without at(), so the index must lie inside both of
    // them as well as inside the eight items.
    if (i < 0 || i >= kItems || i >= int(db->ItemPrice.size()) || i >= int(db->ItemBuy.size())) return;
    // Gold equal to the price is enough: 500 gold buys an item at 500 and leaves 0. An owned item
    // is refused, so a repeated press does not charge twice.
    if (db->Gold < db->ItemPrice[i] || db->ItemBuy[i]) return;
    if (auto* s = sound.get()) s->ItemBuySound();
    db->Gold -= db->ItemPrice[i];
    setActive(at(ItemUnlock, i), false);
    db->ItemBuy[i] = true;
    setActive(ItemBuyButton.get(), false);
    GoldLoad();
}

// ------------------------------------------------------------ skill shop

std::string ShopManager::skillValue(int k, int level) const {
    // The level is the index into the skill's own table. The distance of skill 2 is scaled by 100
    // for display alone, so a stored 2.5 reads as 250; an unknown skill gives an empty text.
    auto* db = database.get();
    if (!db) return "";
    switch (k) {
        case 0: return eng::fmt::general(at(db->QskillAbility, level));
        case 1: return eng::fmt::general(at(db->WskillCoolTime, level));
        case 2: return eng::fmt::general(at(db->EskillDistance, level) * 100);
        case 3: return std::to_string(at(db->RskillDamage, level));
    }
    return "";
}

// Q and R name their current level's value; W and E never change.
std::string ShopManager::skillDescription(int k) const {
    auto* db = database.get();
    const std::string NL = "\n";
    // Without a database the level counts as 0 and skillValue returns an empty text, so the
    // sentence is still built but lacks its number.
    int level = db ? at(db->SkillLv, k) : 0;
    switch (k) {
        case 0:
            return "탈보가 에너지 화살을 발사하여 " + tag("100") + "의 피해를 입힙니다." + NL +
                   "적중할 경우 모든 스킬의 재사용 대기시간이 " + tag(skillValue(0, level)) + "초 감소합니다.";
        case 1:
            return "탈보가 구체를 발사해 처음으로 적중한 적에게 남아있게 합니다." + NL +
                   "구체에 적중한 적에게 스킬 공격을 가하면 폭발하며 " + tag("300") + "의 피해를 입힙니다.";
        case 2:
            return "탈보가 바라보는 방향으로 순간이동하며, 가장 가까이에 있는 적에게 화살을 발사하여 " + tag("100") +
                   "의 피해를 입힙니다." + NL + "비전 이동은 정수의 흐름에 맞은 대상을 우선적으로 공격합니다.";
        case 3:
            return "탈보가 에너지 탄막을 발사하여 미사일에 맞는 각 적에게 " + tag(skillValue(3, level)) +
                   "의 피해를 입힙니다." + NL + "유닛에게 명중할 때마다 피해가 100씩 감소합니다.";
    }
    return "";
}

// Returns a pointer to the member list itself, so SkillPanelDefault can fill it through the
// result. Null comes back for an index outside 0 to 3: SkillUpgrade tests for it, while the loops
// over kSkills stay in range.
std::vector<ShopManager::ObjectRef>* ShopManager::skillMarks(int k) {
    switch (k) {
        case 0: return &Qunlock;
        case 1: return &Wunlock;
        case 2: return &Eunlock;
        case 3: return &Runlock;
    }
    return nullptr;
}

// What the buy buttons look like: covered while the gold is short of the
// selected price, and no price under a skill that is at its top level.
void ShopManager::PurchaseLoad() {
    auto* db = database.get();
    if (!db) return;
    int item = db->ItemSelect;
    // Ownership is not checked here: this cover sits inside the Purchase button, which showItem
    // and ItemPurchase hide for an owned item.
    setActive(child(ItemPanel.get(), "DescribePanel/Purchase/Short"), db->Gold < at(db->ItemPrice, item));
    int level = at(db->SkillLv, db->SkillSelect);
    bool top = level >= kTopLevel;
    // The top level is tested first because no upgrade is left to price there; the cover stays off
    // whatever the gold.
    setActive(child(SkillPanel.get(), "DescribePanel/Purchase/Short"), !top && db->Gold < at(db->SkillPrice, level));
    setActive(child(SkillPanel.get(), "DescribePanel/SkillPrice"), !top);
    setActive(child(SkillPanel.get(), "DescribePanel/SkillPriceRow"), !top);
}

// The four skills share one price table, indexed by the current level: a skill at level 2 costs
// SkillPrice[2] to bring to level 3. The skill is taken from SkillSelect, so that must be set
// before the call.
void ShopManager::showSkillPrice() {
    auto* db = database.get();
    if (!db) return;
    int level = at(db->SkillLv, db->SkillSelect);
    setText(textAt(SkillPanel.get(), "DescribePanel/SkillPrice"), eng::fmt::N0(at(db->SkillPrice, level)));
}

void ShopManager::SkillPanelDefault() {
    for (auto* title : kSkillTitles) SkillTitle.push_back(title);
    // The texts contain current values, so they are built from the levels in the database at this
    // moment; SkillUpgradeDescription rebuilds the ones that change later.
    for (int k = 0; k < kSkills; ++k) SkillDescription.push_back(skillDescription(k));

    auto* panel = SkillPanel.get();
    auto* pictures = child(panel, "DescribePanel/SkillImage");
    auto* grid = child(panel, "SkillGrid");
    SkillDescrip = textAt(panel, "DescribePanel/Description");
    UpgradeDescrip = textAt(panel, "DescribePanel/UpgradeDescription");
    UpgradeTitle = textAt(panel, "DescribePanel/UpgradeTitle");
    for (int k = 0; k < kSkills; ++k) {
        Index3.push_back(std::to_string(k));
        auto* cell = childAt(grid, k);
        auto* cover = child(cell, "Box");
        auto* picture = childAt(pictures, k);
        SkillSelect.push_back(cover);
        SkillImage.push_back(picture);
        auto& marks = *skillMarks(k);
        // Five marks per cell, numbered 0 to 4, with the number twice in the path: mark 3 is
        // "SkillLevel/3/3".
        for (int n = 0; n <= kTopLevel; ++n) {
            auto num = std::to_string(n);
            marks.push_back(child(cell, "SkillLevel/" + num + "/" + num));
        }
        setActive(cover, true);
        setActive(picture, false);
    }
    SkillBuyButton = child(panel, "DescribePanel/Purchase");
    showSkillPrice();
}

// Works like showItem, but leaves the price to showSkillPrice. The description is set before
// SkillUpgradeDescription runs, which may replace it with a freshly built text for skills 0 and 3.
void ShopManager::showSkill(int k, bool selected) {
    auto* db = database.get();
    if (!selected || !db) {
        setActive(at(SkillSelect, k), true);
        setActive(at(SkillImage, k), false);
        return;
    }
    setText(textAt(SkillPanel.get(), "DescribePanel/SkillTitle"), at(SkillTitle, k));
    setActive(at(SkillSelect, k), false);
    setActive(at(SkillImage, k), true);
    setText(SkillDescrip.get(), at(SkillDescription, k));
    SkillUpgradeDescription(k);
    setActive(SkillBuyButton.get(), at(db->SkillLv, k) < kTopLevel);
}

void ShopManager::SkillLoad() {
    auto* db = database.get();
    if (!db) return;
    for (int k = 0; k < kSkills; ++k) showSkill(k, k == db->SkillSelect);
    SkillUpgradeDescription(db->SkillSelect);
    for (int k = 0; k < kSkills; ++k) {
        auto& marks = *skillMarks(k);
        // Mark n is active while level n has not been reached. At level 2, marks 3 and 4 are on
        // and 0, 1 and 2 are off; SkillBuy applies the same test with the new level.
        for (int n = 0; n <= kTopLevel; ++n) setActive(at(marks, n), at(db->SkillLv, k) < n);
    }
}

void ShopManager::SkillGridSelect() {
    auto* pressed = eng::ui::selected().get();
    auto* db = database.get();
    if (!pressed || !db) return;
    int match = -1;
    for (int k = 0; k < int(Index3.size()); ++k)
        if (pressed->name == Index3[k]) match = k;
    if (match < 0) return;
    for (int k = 0; k < int(Index3.size()); ++k) {
        if (k != match) {
            showSkill(k, false);
            continue;
        }
        if (auto* s = sound.get()) s->ItemSelectSound();
        // Stored before showSkillPrice, which reads SkillSelect and would otherwise print the
        // price of the skill selected before.
        db->SkillSelect = k;
        showSkillPrice();
        showSkill(k, true);
    }
}

void ShopManager::SkillUpgrade() {
    auto* db = database.get();
    if (!db) return;
    if (auto* marks = skillMarks(db->SkillSelect)) SkillBuy(db->SkillSelect, *marks);
}

// TargetUnlock has to be the mark list of skill Index, as SkillUpgrade passes it. Buying at level
// 1 takes SkillPrice[1], stores level 2 and leaves marks 3 and 4 on. The checks come before any
// change, so a refused purchase leaves gold, level and screen as they were.
void ShopManager::SkillBuy(int Index, std::vector<ObjectRef>& TargetUnlock) {
    auto* db = database.get();
    if (!db || Index < 0 || Index >= int(db->SkillLv.size())) return;
    int level = db->SkillLv[Index];
    if (level > 3 || level < 0) return;
    int price = at(db->SkillPrice, level);
    if (db->Gold < price) return;
    if (auto* s = sound.get()) s->LvUpSound();
    db->Gold -= price;
    db->SkillLv[Index] = level + 1;
    // The texts and the price are refreshed after the new level is stored, because they read it
    // from the database. The price shown belongs to SkillSelect, which equals Index when the call
    // comes from SkillUpgrade.
    SkillUpgradeDescription(Index);
    GoldLoad();
    for (int n = 0; n <= kTopLevel; ++n) setActive(at(TargetUnlock, n), level + 1 < n);
    showSkillPrice();
    setActive(SkillBuyButton.get(), level + 1 < kTopLevel);
}

void ShopManager::SkillUpgradeDescription(int Index) {
    auto* db = database.get();
    if (!db || Index < 0 || Index >= kSkills) return;
    int level = at(db->SkillLv, Index);
    std::string titles[kSkills], values[kSkills];
    titles[Index] = kUpgradeTitles[Index];
    // Below the top level the line shows the current and the next value, so level 1 pairs the
    // table entries 1 and 2. At level 4 there is no next entry and the current value stands alone.
    values[Index] = level < kTopLevel ? skillValue(Index, level) + "  ㅡ>  " + skillValue(Index, level + 1)
                                      : skillValue(Index, level);
    // Skills 0 and 3 quote a value that depends on the level, so both the stored text and the one
    // on screen are rebuilt. The screen has one description field for all skills, so Index is
    // expected to be the selected skill.
    if ((Index == 0 || Index == 3) && Index < int(SkillDescription.size())) {
        SkillDescription[Index] = skillDescription(Index);
        setText(SkillDescrip.get(), SkillDescription[Index]);
    }
    setText(UpgradeTitle.get(), titles[Index]);
    setText(UpgradeDescrip.get(), values[Index]);
}

// ------------------------------------------------------------ emblems

void ShopManager::EmblemDefault() {
    for (auto* title : kEmblemTitles) EmblemTitle.push_back(title);
    auto* panel = EmblemPanel.get();
    Score = textAt(panel, "Score");
    auto* emblems = child(panel, "EmblemCom");
    for (int i = 0; i < 10; ++i) EmblemImage.push_back(childAt(emblems, i));
}

// EmblemDefault leaves the pictures as the scene has them; this loop turns on the one for EmblemLv
// and turns off the rest. A level outside 0 to 9 hides all ten and leaves the title unchanged.
void ShopManager::EmblemLoad() {
    auto* db = database.get();
    if (!db) return;
    auto* name = textAt(EmblemPanel.get(), "EmblemTitle");
    for (int i = 0; i < 10; ++i) {
        setActive(at(EmblemImage, i), i == db->EmblemLv);
        if (i == db->EmblemLv) setText(name, at(EmblemTitle, i));
    }
    setText(Score.get(), eng::fmt::N0(db->BestScore));
}

// Row j is the score range a run passes through in stage j: from the score
// the stage begins at to the one at which its boss is called; the last row
// is open-ended.
void ShopManager::HelpLoad() {
    auto* db = database.get();
    if (!db) return;
    const std::string sep = "   ~   ";
    std::vector<long long> total;
    long long sum = 0;
    for (int i = 0; i < 9; ++i) {
        // The running sum is the score after a stage's enemies and its boss. The cast widens the
        // product to 64 bits before multiplying, so large scene values do not overflow an int.
        sum += (long long)at(db->ScoreValue, i) * at(db->WantEnemyCount, i) + at(db->BossScoreValue, i);
        total.push_back(sum);
    }
    auto N0 = [](long long v) { return eng::fmt::N0(double(v)); };
    // Suppose stage 0 has 20 enemies at 10 points and a boss worth 100, and stage 1 has 30 at 20
    // and a boss worth 200. The totals are 300 and 1100, so row 0 reads 0 to 200 and row 1 reads
    // 300 to 900. Row 8 starts at total[7] and has no upper end. HelpDefault must have filled
    // NeedScoreText, or no row is written.
    for (int j = 0; j < int(NeedScoreText.size()); ++j) {
        std::string row;
        if (j == 0)
            row = "0" + sep + N0(total[0] - at(db->BossScoreValue, 0));
        else if (j <= 7)
            row = N0(total[j - 1]) + sep + N0(total[j] - at(db->BossScoreValue, j));
        else
            row = N0(total[std::min(j - 1, 8)]) + sep;
        setText(NeedScoreText[j].get(), row);
    }
}

}  // namespace talvo
