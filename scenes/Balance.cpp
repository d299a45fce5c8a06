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
// Measured with tools/balance (docs/balance.md, 100 runs a row): a run that
// clears all nine stages takes about ten minutes and pays about 16,000 gold;
// a bot run with nothing bought ends in stage 3 to 5 with about 3,000; the
// shop (about 139,500 gold) is bought out after 15 to 24 runs (median 19)
// when each run's gold buys the cheapest thing left; from about the tenth
// run on a run can win, and after twenty nearly every one does. The bot's novice profile
// (a new player: late to notice, loose aim, no escape blink) clears the first
// stage nearly always and reaches the third in about three runs in four,
// dying some two and a half minutes into the run; its first run nearly
// always pays for the first skill level.
// The first two stages are where a new player learns the game, so they are
// tuned to the novice profile, not to the bot at its best: with the old
// quotas (20, 25), the faster second stage (2.4 s) and the tougher first two
// bosses, that profile never reached the third stage (median run 60 s: a
// third of the runs died to the first boss, nearly all the rest in the
// second stage's crowd). The later stages are tuned to the bot at its best
// and its shop.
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

    // Ordinary enemies per stage before the boss. Stages 0 and 1 are short
    // (16 and 20: about 40 s of spawning each) so a new player meets their
    // bosses before the crowd wears him down. From the third stage on every
    // stage brings a new kind while its waves grow to five: the quota stays
    // near thirty, since a longer stage only adds more of the same crowd,
    // and the later stages' danger is in what comes, not in how long. The
    // third stage (the stalker boss's) is the shortest of those: it is where
    // an unequipped run meets the specialists and their boss at once.
    db.WantEnemyCount = {16, 20, 22, 30, 30, 30, 30, 30, 30};
    // Seconds between waves. 3.4 s in the first stage leaves room to learn
    // the stick. The second stage (a minion and a block a wave) waits 4 s:
    // a new player's normal attack (50 every 0.7 s, with misses) clears
    // about a minion and a block in that time, and at 2.4 s the crowd grew
    // until it closed in on him (its minions and blocks killed half the
    // novice runs). From there the waves slow as they grow (three enemies
    // every 3.2 s, five every 5.2-5.4 s): with waves every 2.6-3 s and quotas
    // up to seventy, the late stages held ten and more enemies at once and a
    // fully upgraded bot run died in stage 3 to 5.
    db.ReaspawnDelay = {3.4f, 4.0f, 3.2f, 3.6f, 4.2f, 4.6f, 5.0f, 5.2f, 5.4f};
    // A boss is worth about ten ordinary kills of its stage in score...
    db.BossScoreValue = {100, 500, 1000, 1500, 2500, 3000, 4500, 5000, 5500};
    // ...and a fifth to a third of the stage's gold: clearing a stage is
    // what makes a run pay, dying just before the boss costs a real sum.
    db.BossGoldValue = {200, 300, 400, 500, 600, 800, 1000, 1200, 1500};

    // Items, bought once each (65,500 in all). Boots come after the first
    // run; the Q damage and frost items a few runs later; the two that
    // forgive a hit (shield, angel) come last because they carry a run
    // furthest. A run that clears the later stages pays 15,000 gold or more:
    // at a third of these prices the whole shop went in five to seven runs.
    // With the easier first stages a line's early runs pay more, and at
    // 58,500 (skills 65,200) some lines bought everything in 11 to 14 runs;
    // about an eighth more on everything after the first buys keeps a
    // hundred lines in a hundred at 15 to 24 runs.
    db.ItemPrice = {2000, 4000, 6500, 5000, 8500, 10000, 12500, 17000};
    // Next skill level, by current level (18,500 per skill, 74,000 for all
    // four). The first level is cheap so every skill gets tried: 800 is what
    // a new player's first run pays when it ends in the second stage (the
    // novice profile banks about 1,100 there), so his first buy comes after
    // his first or second run. Entry 4 is only shown, for a skill already at
    // its top level.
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
