#include "scenes/Balance.h"

#include "game/state/PlayerDatabase.h"

namespace talvo::scenes {

// The game's balance. Figures to keep in mind while tuning:
//  - an ordinary kill pays GoldValue (25..55) gold and ScoreValue score by
//    stage; both tables are built in;
//  - waves grow from one enemy to two (stages 0-1), three (2-5), four (6)
//    and five (7-8), one wave every ReaspawnDelay seconds;
//  - every stage but the first waits 10 s before its first wave, and its
//    boss enters 3 s after the last ordinary enemy dies.
// Measured with tools/balance (docs/balance.md): a run that clears all nine
// stages takes about ten minutes and pays about 16,000 gold; a bot run with
// nothing bought ends in stage 2 to 5 with about 3,300; the shop (about
// 124,000 gold) is bought out after 15 to 19 runs when each run's gold buys
// the cheapest thing left; from about the tenth run on a run can win, and
// after twenty nearly every one does. The bot's novice profile (a new
// player: late to notice, loose aim, no escape blink) dies in the first stage
// (often to its boss) or the second, a minute or so into the run.
void applyBalance(PlayerDatabase& db) {
    if (!db.CoolTime.empty()) return;
    db.Default();

    // Blink distance per E level in scene units (the lobby shows x100). The
    // hero walks 2-2.5 units a second and the arena is 10 units high, so a
    // blink is a bit under a second of walking at level 0 and about a second
    // at level 4: an escape, never a crossing of the arena.
    // Default() fills this table with display figures; the scene's own
    // distances replace them.
    db.EskillDistance = {1.5f, 1.75f, 2.0f, 2.25f, 2.5f};

    // Ordinary enemies per stage before the boss. Stage 0 is short (about
    // 35 s of spawning) so a new player meets the first boss. From the third
    // stage on every stage brings a new kind while its waves grow to five:
    // the quota stays near thirty, since a longer stage only adds more of the
    // same crowd, and the later stages' danger is in what comes, not in how
    // long. The third stage (the stalker boss's) is the shortest after the
    // first: it is where an unequipped run meets the specialists and their
    // boss at once.
    db.WantEnemyCount = {16, 20, 22, 30, 30, 30, 30, 30, 30};
    // Seconds between waves. Three seconds in the first stage leaves room to
    // learn the stick. The second stage (minions and blocks only) comes
    // faster: it is the wall a first run meets, and the damage and speed of
    // the first purchases are what clear a crowd before it closes in. From
    // there the waves slow as they grow (three enemies every 3.2 s, five
    // every 5.2-5.4 s): with waves every 2.6-3 s and quotas up to seventy,
    // the late stages held ten and more enemies at once and a fully upgraded
    // bot run died in stage 3 to 5.
    db.ReaspawnDelay = {3.4f, 4.0f, 3.2f, 3.6f, 4.2f, 4.6f, 5.0f, 5.2f, 5.4f};
    // A boss is worth about ten ordinary kills of its stage in score...
    db.BossScoreValue = {100, 500, 1000, 1500, 2500, 3000, 4500, 5000, 5500};
    // ...and a fifth to a third of the stage's gold: clearing a stage is
    // what makes a run pay, dying just before the boss costs a real sum.
    db.BossGoldValue = {200, 300, 400, 500, 600, 800, 1000, 1200, 1500};

    // Items, bought once each (58,500 in all). Boots come after the first
    // run; the Q damage and frost items a few runs later; the two that
    // forgive a hit (shield, angel) come last because they carry a run
    // furthest. A run that clears the later stages pays 15,000 gold or more:
    // at a third of these prices the whole shop went in five to seven runs.
    db.ItemPrice = {2000, 4000, 6500, 5000, 8500, 10000, 12500, 17000};
    // Next skill level, by current level (16,300 per skill, 65,200 for all
    // four). The first level is cheap so every skill gets tried; entry 4 is
    // only shown, for a skill already at its top level.
    db.SkillPrice = {800, 2200, 5000, 10500, 0};

    // First-run values of the persisted fields.
    db.SkillLv = {0, 0, 0, 0};
    db.ItemBuy = std::vector<bool>(8, false);
    db.FirstPlayer = true;  // the lobby shows its help once
    db.EditMode = false;
    db.BGMvalue = true;
    db.SfxValue = true;
    db.Arrow = true;  // the facing arrow helps a new player aim
    // Stick under the left thumb, skill buttons under the right (true picks
    // "joyStickL" and "SkillButtonComR"): what players of the genre expect.
    db.Symmetry = true;
    db.Gold = 0;
    db.BestScore = 0;
    db.EmblemLv = 0;
    db.ItemSelect = 0;
    db.SkillSelect = 0;
    db.GoldPlusAd = false;
}

}  // namespace talvo::scenes
