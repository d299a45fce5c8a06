// The item shop: selecting cells, the texts and marks, and buying.
#include "game/LobbyFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

// Drives the shop by taps on the real lobby's widgets. A test must call enter() before any helper,
// since that builds the world and binds `shop` and `db`. A path that does not exist fails the test
// rather than counting as hidden.
class ItemShop : public LobbyTest {
protected:
    std::string cell(int i) const { return "ItemPanel/ItemGrid/" + std::to_string(i); }
    std::string picture(int i) const { return "ItemPanel/DescribePanel/ItemImage/" + std::to_string(i); }
    bool buyButton() const { return shown("ItemPanel/DescribePanel/Purchase"); }
    void select(int i) { tap(cell(i)); }
    void buy() { tap("ItemPanel/DescribePanel/Purchase"); }

    // Exactly item i's picture is up and only its cell is uncovered.
    void expectSelected(int i) {
        // All eight items are checked, so a picture or an uncovered cell left over from the
        // previous selection is caught.
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(shown(picture(j)), i == j) << j;
            EXPECT_EQ(shown(cell(j) + "/Box"), i != j) << j;
        }
    }
};

}  // namespace

// Item 5 is both selected and bought, so its details show without a buy button. The locks are the
// exact opposite of the stored purchases.
TEST_F(ItemShop, EntryShowsTheStoredSelectionAndPurchases) {
    enter({{"itemSelect", 5}, {"itemBuy", {true, false, false, true, false, true, false, false}}});
    expectSelected(5);
    EXPECT_EQ(text("ItemPanel/DescribePanel/ItemTitle"), "굶주린 히드라");
    EXPECT_FALSE(buyButton());
    const bool locked[8] = {false, true, true, false, true, false, true, true};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shown(cell(i) + "/Unlock"), locked[i]) << i;
}

TEST_F(ItemShop, EachCellShowsItsNamePriceAndDescription) {
    enter();
    const char* const names[8] = {"엘다리아 장화", "얼어붙은 건틀릿", "삼위일체",       "셀바네",
                                  "스태틱의 단검", "굶주린 히드라",   "그림턱의 아귀", "수호 천사"};
    // Set before the cell is selected, because the price text must come from the record; five
    // digits also show the thousands comma.
    db->ItemPrice[6] = 12345;
    for (int i = 7; i >= 0; --i) {
        SCOPED_TRACE(i);
        // Earlier turns have played the sound too, so only the increase is checked.
        int sounds = plays(kSelect);
        select(i);
        EXPECT_EQ(plays(kSelect), sounds + 1);
        EXPECT_EQ(db->ItemSelect, i);
        expectSelected(i);
        EXPECT_EQ(text("ItemPanel/DescribePanel/ItemTitle"), names[i]);
        EXPECT_EQ(text("ItemPanel/DescribePanel/ItemPrice"), eng::fmt::N0(db->ItemPrice[i]));
        EXPECT_EQ(text("ItemPanel/DescribePanel/Description"), shop->ItemDescription[i]);
        EXPECT_TRUE(buyButton());
    }
    select(6);
    EXPECT_EQ(text("ItemPanel/DescribePanel/ItemPrice"), "12,345");

    // Every description exactly, the glued pieces included.
    const std::string descriptions[8] = {
        "이동속도 증가",
        "신비한 화살 적중시 3.5초간 역장을 생성합니다.\n역장 안에 적들은 속도가 70% 감소합니다.\n\n(재사용 대기시간 5초)",
        "스킬 재사용 대기시간 감소",
        "신비한 화살의 피해량이 " + orange("100") + "증가합니다.",
        "이동하거나 공격하면 충전 상태가 됩니다.\n충전 상태로 공격 시 최대 5명의 대상에게 " + orange("100") +
            "의 피해를 입힙니다.",
        "신비한 화살 적중시 주변의 적들에게 " + orange("50") + "의 광역피해를 입힙니다.",
        "원거리 피해를 1회 막아 줍니다.",
        "탈보를 1회 살려줍니다.",
    };
    // Stops the test if the size is wrong, before the loop indexes the list.
    ASSERT_EQ(shop->ItemDescription.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shop->ItemDescription[size_t(i)], descriptions[i]) << i;
}

TEST_F(ItemShop, PressingTheSelectedCellAgainOnlyPlaysTheSound) {
    enter({{"itemSelect", 2}});
    int sounds = plays(kSelect);
    select(2);
    EXPECT_EQ(plays(kSelect), sounds + 1);
    EXPECT_EQ(db->ItemSelect, 2);
    expectSelected(2);
}

TEST_F(ItemShop, BuyingNeedsTheFullPriceAndHappensOnce) {
    struct Case {
        const char* name;
        int goldShort;  // gold below the price
        bool bought;
    };
    for (Case c : {Case{"exact gold", 0, true}, Case{"one short", 1, false}}) {
        SCOPED_TRACE(c.name);
        // Each case enters a new world, so the purchase sounds count from zero and item 4 is
        // unbought again.
        enter({{"itemSelect", 4}});
        int price = db->ItemPrice[4];
        // With the exact price the purchase goes through and leaves 0. With one gold less the tap
        // must change nothing: price - 1 remains and the lock stays.
        db->Gold = price - c.goldShort;
        // The gold was changed behind the shop's back; this frame lets the cover over the button
        // follow it.
        h->step();
        EXPECT_EQ(shown("ItemPanel/DescribePanel/Purchase/Short"), c.goldShort > 0) << "covered while gold is short";
        buy();
        EXPECT_EQ(db->ItemBuy[4], c.bought);
        EXPECT_EQ(db->Gold, c.bought ? 0 : price - c.goldShort);
        EXPECT_EQ(plays(kBuy), c.bought ? 1 : 0);
        EXPECT_EQ(shown("ItemPanel/ItemGrid/4/Unlock"), !c.bought);
        EXPECT_EQ(buyButton(), !c.bought);
        EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), eng::fmt::N0(db->Gold)) << "the counter changes at once";
    }

    // Bought: the price still shows, and a second purchase does nothing.
    db->Gold = 100000;
    db->ItemBuy[4] = true;
    // Called directly, as the button of a bought item is hidden and cannot be tapped. The world is
    // still that of the "one short" case, where nothing was bought, so the sound count must stay
    // at 0.
    shop->ItemPurchase();
    EXPECT_EQ(db->Gold, 100000);
    EXPECT_EQ(plays(kBuy), 0);
    // Moving to an unbought item and back makes the shop refresh: the button returns for 3 and
    // goes again for 4, whose price is still shown.
    select(3);
    EXPECT_TRUE(buyButton());
    select(4);
    EXPECT_FALSE(buyButton());
    EXPECT_EQ(text("ItemPanel/DescribePanel/ItemPrice"), eng::fmt::N0(db->ItemPrice[4]));
}

TEST_F(ItemShop, SeveralPurchasesSurviveLeavingAndASave) {
    enter({{"gold", 50000}});
    for (int i : {0, 6, 7}) {
        select(i);
        buy();
    }
    EXPECT_EQ(db->Gold, 50000 - db->ItemPrice[0] - db->ItemPrice[6] - db->ItemPrice[7]);
    // The lobby is loaded again in the same app without writing a new save file, so purchases and
    // selection must come through the change of scene. Item 7 was the last one selected.
    reenter();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shown(cell(i) + "/Unlock"), !(i == 0 || i == 6 || i == 7)) << i;
    EXPECT_EQ(db->ItemSelect, 7);
    EXPECT_FALSE(buyButton());

    // The start button writes the save, so the file is read only after this tap.
    tap("StartButton");
    auto saved = nlohmann::json::parse(readSave());
    EXPECT_EQ(saved["itemBuy"], nlohmann::json({true, false, false, false, false, false, true, true}));
    EXPECT_EQ(saved["itemSelect"], 7);
}
