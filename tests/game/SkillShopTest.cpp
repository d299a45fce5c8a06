// The skill upgrade shop: selection, level marks, prices and the texts of
// the value an upgrade raises.
#include "game/LobbyFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

const std::string kArrow = "  ㅡ>  ";

// Works the skill tab by object paths, as a player's taps would, and reads its texts back. Call
// open() first, since the other helpers look inside the panel that it shows.
class SkillShop : public LobbyTest {
protected:
    void open(nlohmann::json members = nlohmann::json::object()) {
        enter(members);
        showScreen("SkillTab");
    }
    std::string cell(int k) const { return "SkillPanel/SkillGrid/" + std::to_string(k); }
    // The number appears twice in the path: mark 2 of skill 0 is
    // SkillPanel/SkillGrid/0/SkillLevel/2/2.
    std::string mark(int k, int n) const {
        auto num = std::to_string(n);
        return cell(k) + "/SkillLevel/" + num + "/" + num;
    }
    void select(int k) { tap(cell(k)); }
    void upgrade() { tap("SkillPanel/DescribePanel/Purchase"); }
    bool upgradeButton() const { return shown("SkillPanel/DescribePanel/Purchase"); }
    std::string price() const { return text("SkillPanel/DescribePanel/SkillPrice"); }
    std::string value() const { return text("SkillPanel/DescribePanel/UpgradeDescription"); }
    std::string description() const { return text("SkillPanel/DescribePanel/Description"); }

    void expectMarks(int k, int level) {
        // A mark is visible while its level has not been reached. At level 2, marks 3 and 4 show
        // and 0 to 2 are hidden; mark 0 is hidden at every level.
        for (int n = 0; n <= 4; ++n) EXPECT_EQ(shown(mark(k, n)), level < n) << "skill " << k << " mark " << n;
    }
};

}  // namespace

TEST_F(SkillShop, QFromLevelZeroShowsItsValueBeforeAndAfter) {
    open();
    // The expected texts below are written out with these table values, so the test stops here if
    // the table differs.
    ASSERT_FLOAT_EQ(db->QskillAbility[0], 1.f);
    ASSERT_FLOAT_EQ(db->QskillAbility[1], 1.2f);
    EXPECT_EQ(text("SkillPanel/DescribePanel/SkillTitle"), "신비한 화살");
    EXPECT_EQ(text("SkillPanel/DescribePanel/UpgradeTitle"), "재사용 대기시간 감소량");
    EXPECT_EQ(value(), "1" + kArrow + "1.2");
    EXPECT_NE(description().find(orange("1") + "초 감소합니다."), std::string::npos) << description();

    // Gold equal to the price is the edge case: the purchase must go through and leave 0.
    db->Gold = db->SkillPrice[0];
    upgrade();
    EXPECT_EQ(db->SkillLv[0], 1);
    EXPECT_EQ(db->Gold, 0) << "exact gold leaves nothing";
    EXPECT_EQ(plays(kLevelUp), 1);
    // The left value is now that of level 1 and the right that of level 2, so the pair moves on by
    // one table entry.
    EXPECT_EQ(value(), "1.2" + kArrow + "1.6");
    EXPECT_EQ(description(),
              "탈보가 에너지 화살을 발사하여 " + orange("100") + "의 피해를 입힙니다.\n적중할 경우 모든 스킬의 재사용 "
              "대기시간이 " + orange("1.2") + "초 감소합니다.");
    EXPECT_EQ(text("UpPanel/GoldPanel/Gold"), "0");
    expectMarks(0, 1);
}

TEST_F(SkillShop, EachSkillShowsItsDescriptionExactly) {
    open({{"skillLv", {0, 0, 0, 0}}});
    ASSERT_FLOAT_EQ(db->QskillAbility[0], 1.f);
    const std::string descriptions[4] = {
        "탈보가 에너지 화살을 발사하여 " + orange("100") + "의 피해를 입힙니다.\n적중할 경우 모든 스킬의 재사용 대기시간이 " +
            orange("1") + "초 감소합니다.",
        "탈보가 구체를 발사해 처음으로 적중한 적에게 남아있게 합니다.\n구체에 적중한 적에게 스킬 공격을 가하면 폭발하며 " +
            orange("300") + "의 피해를 입힙니다.",
        "탈보가 바라보는 방향으로 순간이동하며, 가장 가까이에 있는 적에게 화살을 발사하여 " + orange("100") +
            "의 피해를 입힙니다.\n비전 이동은 정수의 흐름에 맞은 대상을 우선적으로 공격합니다.",
        "탈보가 에너지 탄막을 발사하여 미사일에 맞는 각 적에게 " + orange(std::to_string(db->RskillDamage[0])) +
            "의 피해를 입힙니다.\n유닛에게 명중할 때마다 피해가 100씩 감소합니다.",
    };
    // Skill 0 is already selected after opening, so going from 3 down to 0 makes every tap a real
    // change of selection, the one to skill 0 included.
    for (int k = 3; k >= 0; --k) {
        SCOPED_TRACE(k);
        select(k);
        EXPECT_EQ(description(), descriptions[k]);
    }
}

TEST_F(SkillShop, FourUpgradesThenTheButtonIsGone) {
    open({{"skillSelect", 3}, {"gold", 1000000}});
    // A running total kept apart from the game's own, so that each purchase is checked to take
    // exactly the price of the level it started from.
    int gold = db->Gold;
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(upgradeButton());
        EXPECT_FALSE(shown("SkillPanel/DescribePanel/Purchase/Short"));
        EXPECT_TRUE(shown("SkillPanel/DescribePanel/SkillPrice"));
        EXPECT_EQ(price(), eng::fmt::N0(db->SkillPrice[level]));
        // The text pairs the present level's entry with the next. The last pass, at level 3, reads
        // entry 4, the end of the table.
        EXPECT_EQ(value(), std::to_string(db->RskillDamage[level]) + kArrow + std::to_string(db->RskillDamage[level + 1]));
        expectMarks(3, level);
        upgrade();
        gold -= db->SkillPrice[level];
        EXPECT_EQ(db->SkillLv[3], level + 1);
        EXPECT_EQ(db->Gold, gold);
        EXPECT_NE(description().find(orange(std::to_string(db->RskillDamage[level + 1])) + "의 피해"), std::string::npos);
    }
    EXPECT_FALSE(upgradeButton());
    // At level 4 there is no next entry, so the value stands alone without the arrow.
    EXPECT_EQ(value(), std::to_string(db->RskillDamage[4]));
    EXPECT_EQ(price(), eng::fmt::N0(db->SkillPrice[4]));
    // The price text is still set right after the purchase; its object is checked as hidden only
    // after a frame has run.
    h->step();
    EXPECT_FALSE(shown("SkillPanel/DescribePanel/SkillPrice")) << "no price at the top level";
    EXPECT_FALSE(shown("SkillPanel/DescribePanel/SkillPriceRow"));
    expectMarks(3, 4);
    EXPECT_EQ(plays(kLevelUp), 4);

    // At the top nothing more happens, even when asked directly.
    shop->SkillUpgrade();
    // The direct call bypasses the hidden button, so the level limit has to be kept by
    // SkillUpgrade itself.
    EXPECT_EQ(db->SkillLv[3], 4);
    EXPECT_EQ(db->Gold, gold);
    EXPECT_EQ(plays(kLevelUp), 4);
}

TEST_F(SkillShop, WithoutEnoughGoldNothingChanges) {
    open({{"skillSelect", 1}, {"skillLv", {0, 2, 0, 0}}});
    // One gold less than the step from level 2 to 3 costs. Gold is changed behind the shop's back,
    // so a frame must run before the cover can show.
    db->Gold = db->SkillPrice[2] - 1;
    h->step();
    EXPECT_TRUE(shown("SkillPanel/DescribePanel/Purchase/Short")) << "covered while gold is short";
    upgrade();
    EXPECT_EQ(db->SkillLv[1], 2);
    EXPECT_EQ(db->Gold, db->SkillPrice[2] - 1);
    EXPECT_EQ(plays(kLevelUp), 0);
    EXPECT_TRUE(upgradeButton());
    expectMarks(1, 2);
}

TEST_F(SkillShop, OnePriceTableByLevelServesEverySkill) {
    // The four levels all differ and none equals its skill's index, so a price looked up by skill
    // would be wrong each time: skill 1 at level 0 must show entry 0, and skill 2 at level 4 entry
    // 4.
    open({{"skillLv", {2, 0, 4, 1}}});
    struct Case {
        int skill;
        int level;
    };
    for (Case c : {Case{1, 0}, Case{0, 2}, Case{2, 4}, Case{3, 1}}) {
        SCOPED_TRACE(c.skill);
        // Plays add up over the test, so each selection is measured against the count just before
        // it.
        int sounds = plays(kSelect);
        select(c.skill);
        EXPECT_EQ(plays(kSelect), sounds + 1);
        EXPECT_EQ(db->SkillSelect, c.skill);
        EXPECT_EQ(price(), eng::fmt::N0(db->SkillPrice[c.level]));
        EXPECT_EQ(upgradeButton(), c.level < 4);
        for (int k = 0; k < 4; ++k) {
            // Box is shown on the cells that are not selected, the opposite of the skill image
            // below.
            EXPECT_EQ(shown(cell(k) + "/Box"), k != c.skill) << k;
            EXPECT_EQ(shown("SkillPanel/DescribePanel/SkillImage/" + std::to_string(k)), k == c.skill) << k;
        }
    }
    for (int k = 0; k < 4; ++k) expectMarks(k, db->SkillLv[k]);
}

TEST_F(SkillShop, ValueTextsOfWAndE) {
    open({{"skillLv", {0, 1, 1, 0}}});
    // The tables are replaced after opening, so the selection that follows is what brings the new
    // values into the texts. These numbers are exact as floats, so 1.75 becomes 175 with no
    // rounding.
    db->EskillDistance = {1.5f, 1.75f, 2.f, 2.25f, 2.5f};
    db->WskillCoolTime = {0.f, 1.f, 1.5f, 2.f, 2.5f};
    select(2);
    EXPECT_EQ(text("SkillPanel/DescribePanel/UpgradeTitle"), "이동거리");
    // Blink distances are shown in hundredths of a scene unit.
    EXPECT_EQ(value(), "175" + kArrow + "200");
    std::string eText = description();
    select(1);
    EXPECT_EQ(text("SkillPanel/DescribePanel/UpgradeTitle"), "재사용 대기시간 감소");
    EXPECT_EQ(value(), "1" + kArrow + "1.5");
    EXPECT_NE(description().find(orange("300")), std::string::npos);

    db->Gold = 100000;
    // W is selected, so this raises W from level 1 to 2 and leaves E alone. Selecting E again then
    // builds its description afresh for the comparison.
    upgrade();
    select(2);
    EXPECT_EQ(description(), eText) << "W and E texts never change";
}
