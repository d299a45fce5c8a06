// One picture per thing: a skill, an item, a tier and the hero look the same
// in the lobby and in a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/lobby/ShopManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace {

// The drawn parts of a picture: each image's shape and colour (alpha left
// out: the run fades its pieces), depth first.
using Look = std::vector<std::pair<int, uint32_t>>;
void collect(const eng::Object& o, Look& out) {
    if (auto* i = o.get<eng::Image>(); i && i->sprite.shape != eng::Shape::None)
        out.push_back({int(i->sprite.shape), i->color.rgba8() >> 8});
    for (eng::Transform* t : o.transform.children()) collect(t->object(), out);
}
Look look(eng::World& w, const std::string& path) {
    Look l;
    eng::Object* o = w.findObject("Canvas")->child(path);
    EXPECT_TRUE(o) << path;
    if (o) collect(*o, l);
    EXPECT_FALSE(l.empty()) << path;
    return l;
}

}  // namespace

TEST(OneLook, SkillsItemsTiersAndTheHeroLookTheSameInTheLobbyAndInARun) {
    eng::Harness h;
    talvo::registerGame();
    h.load("Shop");
    h.step();
    std::vector<Look> skills, items, tiers;
    for (int k = 0; k < 4; ++k) skills.push_back(look(h.world, "SkillPanel/DescribePanel/SkillImage/" + std::to_string(k)));
    for (int i = 0; i < 8; ++i) items.push_back(look(h.world, "ItemPanel/DescribePanel/ItemImage/" + std::to_string(i)));
    for (int t = 0; t < 10; ++t) tiers.push_back(look(h.world, "EmblemPanel/EmblemCom/" + std::to_string(t)));
    std::vector<std::string> tierNames = h.world.find<talvo::ShopManager>()->EmblemTitle;
    // The lobby's hero, without the shadow he stands on.
    Look lobbyHero = look(h.world, "HelpPanel/Help/ChampionPanel/HowTo/Hero");
    lobbyHero.erase(lobbyHero.begin());

    h.load("Stage");
    h.step();
    auto* db = h.world.find<talvo::PlayerDatabase>();
    const std::string set = db->Symmetry ? "SkillButtonComR(Clone)" : "SkillButtonComL(Clone)";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(look(h.world, set + "/Button" + std::to_string(k) + "/Icon"), skills[size_t(k)]) << "skill " << k;
    const int itemOf[3] = {4, 6, 7};  // static charge, shield, angel
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(look(h.world, "ItemButtonCom/Button" + std::to_string(b) + "/Icon"), items[size_t(itemOf[b])])
            << "item button " << b;
    for (int s = 0; s < 9; ++s) {
        std::string stage = "NowStage/Stage" + std::to_string(s);
        EXPECT_EQ(look(h.world, stage + "/Picture"), tiers[size_t(s + 1)]) << "stage " << s;
        EXPECT_EQ(h.world.findObject("Canvas")->child(stage + "/Name")->get<eng::Text>()->text, tierNames[size_t(s + 1)]);
    }
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(look(h.world, "GameOverPanel/Emblem/Tier" + std::to_string(t)), tiers[size_t(t)]) << "tier " << t;

    // The hero: the same parts in the same colours, drawn in the run's order.
    std::vector<std::pair<int, eng::SpriteRenderer*>> drawn;
    eng::Object* figure = h.world.findObject("Player/PlayerObject");
    ASSERT_TRUE(figure);
    auto add = [&](eng::Object& o) {
        auto* r = o.get<eng::SpriteRenderer>();
        if (o.name != "Flash" && r) drawn.push_back({r->sortingOrder, r});
    };
    add(*figure);
    for (eng::Transform* t : figure->transform.children()) add(t->object());
    std::stable_sort(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.first < b.first; });
    Look runHero;
    for (auto& [order, r] : drawn) runHero.push_back({int(r->sprite.shape), (r->sprite.color * r->color).rgba8() >> 8});
    EXPECT_EQ(runHero, lobbyHero);
}
