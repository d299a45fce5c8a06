#pragma once
// The lobby: builds its screens from the scene tree when the scene starts,
// keeps the gold counter and the ad button current, opens and closes the
// pop-ups, applies the options, runs the item shop, the skill upgrades and
// the emblem displays, asks before quitting and starts a run.
//
// A new one is made at every entry into "Shop"; every list is rebuilt from
// empty. The state it shows lives in PlayerDatabase.
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SaveManager;
class SoundManager;

class ShopManager : public eng::Behaviour<ShopManager> {
public:
    using ObjectRef = eng::Ref<eng::Object>;
    using TextRef = eng::Ref<eng::Text>;

    eng::Ref<SaveManager> save;
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SoundManager> sound;
    ObjectRef canvas;
    ObjectRef ItemPanel;
    ObjectRef SkillPanel;
    ObjectRef EmblemPanel;
    ObjectRef UpPanel;

    // Item shop. ItemSelect holds the cells' cover marks; the selected index
    // is PlayerDatabase::ItemSelect.
    std::vector<ObjectRef> ItemImage;
    std::vector<ObjectRef> ItemSelect;
    std::vector<ObjectRef> ItemUnlock;
    TextRef ItemDescrip;
    std::vector<std::string> ItemTitle;
    std::vector<std::string> Index7;
    std::vector<std::string> ItemDescription;
    ObjectRef ItemBuyButton;

    // Skill shop. SkillSelect holds the cells' cover marks; the level marks
    // of each cell are in Qunlock .. Runlock, five each.
    std::vector<ObjectRef> SkillImage;
    std::vector<ObjectRef> SkillSelect;
    std::vector<ObjectRef> Qunlock, Wunlock, Eunlock, Runlock;
    TextRef SkillDescrip;
    TextRef UpgradeTitle;
    TextRef UpgradeDescrip;
    std::vector<std::string> SkillTitle;
    std::vector<std::string> Index3;
    std::vector<std::string> SkillDescription;
    ObjectRef SkillBuyButton;

    // Emblem screen.
    TextRef Score;
    std::vector<ObjectRef> EmblemImage;
    std::vector<std::string> EmblemTitle;

    TextRef GoldText;
    ObjectRef AdPanel;
    ObjectRef adButton0On;
    ObjectRef adButton0Off;
    ObjectRef HelpPanel;
    ObjectRef TierPanel;
    ObjectRef ChampionPanel;
    eng::Ref<eng::Image> TierbuttonOutline;
    eng::Ref<eng::Image> ChampionbuttonOutline;
    std::vector<TextRef> NeedScoreText;
    ObjectRef SetupPanel;
    std::vector<ObjectRef> GreenCheck;
    // The pop-ups: ads, help, settings. At most one is open.
    std::vector<ObjectRef> AllPanel;
    ObjectRef ExitPanel;

    // The back key asks before quitting. Phones have one; on the desktop
    // Escape plays its part, so this stays on everywhere unless the scene
    // turns it off.
    bool backKeyAsksToQuit = true;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // ---- lobby
    void GameStart();
    void adPanelOpen();
    void adPanelClose();
    void HelpOpen();
    void HelpClose();
    void SetupOpen();
    void SetupClose();
    void TierButton();
    void ChampionButton();
    void BGMOn();
    void BGMOff();
    void SFXOn();
    void SFXOff();
    void ArrowOn();
    void ArrowOff();
    void SymmetryLeft();
    void SymmetryRight();
    void ExitYes();
    void ExiteNo();
    void GoldLoad();
    void ADpanelLoad();
    void SetupDefault();
    void SetupLoad();
    void HelpDefault();
    void ADpanelDefault();
    void ExitPanelDefault();

    // ---- item shop
    void ItemPanelDefault();
    void itemDescriptionDefault();
    void ItemLoad();
    void ItemGridSelect();
    void ItemPurchase();

    // ---- skill shop
    void SkillPanelDefault();
    void SkillLoad();
    void SkillGridSelect();
    void SkillUpgrade();
    void SkillBuy(int Index, std::vector<ObjectRef>& TargetUnlock);
    void SkillUpgradeDescription(int Index);
    // Every frame: the buy buttons' short-of-gold cover, the skill price.
    void PurchaseLoad();

    // ---- emblems
    void EmblemDefault();
    void EmblemLoad();
    void HelpLoad();

private:
    void hideAllPanels();
    void showMarkPair(int shown, int hidden);
    void showItem(int i, bool selected);
    void showSkill(int k, bool selected);
    void showSkillPrice();
    std::vector<ObjectRef>* skillMarks(int k);
    std::string skillValue(int k, int level) const;
    std::string skillDescription(int k) const;
};

}  // namespace talvo
