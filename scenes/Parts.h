#pragma once
// The pieces the game's scenes and templates are built from. Each subsystem
// keeps its own scene data in its own file.
namespace eng {
class World;
class Object;
}  // namespace eng

namespace talvo::scenes {

// Long-lived systems, on their own root objects (both scenes bring them).
void addPlayerDatabase(eng::World& w);  // LongLived.cpp
void addSaveManager(eng::World& w);     // LongLived.cpp
void addSoundManager(eng::World& w);    // SoundScene.cpp

// "Stage": the arena, hero, markers and HUD layout (StageScene.cpp), then the
// managers, each from its subsystem's file.
void buildStage(eng::World& w);              // StageScene.cpp
void addSkillManager(eng::World& w);         // SkillsScene.cpp
void addStageManager(eng::World& w);         // StageSetup.cpp
void addUIManager(eng::World& w);            // HudScene.cpp
void addBurstManager(eng::World& w);         // EffectsScene.cpp

// "Shop", the lobby.
void buildShop(eng::World& w);               // ShopScene.cpp

// "Demo": every widget kind, for looking at the backend.
void buildDemo(eng::World& w);               // DemoScene.cpp

// Templates, registered by name.
void registerControlTemplates();      // ControlTemplates.cpp: joyStickL/R, SkillButtonComL/R
void registerSkillTemplates();        // SkillTemplates.cpp: the hero's projectiles and item effects
void registerEnemyTemplates();        // EnemyTemplates.cpp: enemies and bosses
void registerEnemyAttackTemplates();  // EnemyAttackTemplates.cpp: the enemies' attack objects

}  // namespace talvo::scenes
