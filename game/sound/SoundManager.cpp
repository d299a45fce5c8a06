/*
 * Keeps one sound manager alive across scenes and plays the game's sounds through it. onCreate
 * settles which copy stays, loads the effect files and keeps their handles, which the play methods
 * later pass to the pool together with SoundVolume. The music and the lobby sounds are audio
 * sources instead, and each is tested before use because it may be absent. Muting effects only
 * changes the number used by the next play, while muting music changes the source itself.
 */
#include "game/sound/SoundManager.h"

#include "game/state/PlayerDatabase.h"

namespace talvo {

void SoundManager::onCreate() {
    // One manager for the whole app: a later scene's copy removes itself.
    if (SoundManager* live = instance.get(); live && live != this) {
        // Leaving before the pool is created means a duplicate loads nothing and never replaces
        // the live instance.
        object().world().destroy(object());
        return;
    }
    object().keepAcrossScenes();
    instance = this;

    pool_.create(16);
    // With the default folder, "newQ.mp3" is loaded as "sounds/newQ.mp3".
    auto load = [this](const char* file) { return pool_.load(soundFolder + "/" + file); };
    talvoDeathID = load("talvoDeath.mp3");
    qID = load("newQ.mp3");
    wID = load("newW.mp3");
    eID = load("newE.mp3");
    rID = load("newRsound.mp3");
    normalID0 = load("normalFire0.mp3");
    qHitID = load("newQhit.mp3");
    wHitID = load("newWhit.mp3");
    eHitID = load("newEhit.mp3");
    rHitID = load("newRhit.mp3");
    normalHitID = load("normalHit.mp3");
    wOtherHitID = load("newWQhit.mp3");
    frozenID = load("Frozen1.mp3");
    staticID = load("Static1.mp3");

    // The saved options hold from the first sound on, whichever scene the
    // app starts in (the save manager has read the file by now); the lobby
    // applies them again when it opens.
    if (auto* db = eng::find<PlayerDatabase>()) {
        // Without a database neither branch runs: effects keep the default volume of 1 and the
        // music keeps its source's own.
        if (db->SfxValue)
            SFXOn();
        else
            SFXmute();
        if (db->BGMvalue)
            BGMOn();
        else
            BGMmute();
    }
}

void SoundManager::onQuit() {
    // A duplicate has no loaded handles to give back, so only the live instance unloads.
    if (instance.get() != this) return;
    // This list mirrors the loads in onCreate; a new effect needs its handle in both.
    for (int h : {talvoDeathID, qID, wID, eID, rID, normalID0, qHitID, wHitID, eHitID, rHitID, normalHitID,
                  wOtherHitID, frozenID, staticID})
        pool_.unload(h);
    pool_.release();
}

void SoundManager::talvoDeath() { pool_.play(talvoDeathID, SoundVolume); }
void SoundManager::QSound() { pool_.play(qID, SoundVolume); }
void SoundManager::WSound() { pool_.play(wID, SoundVolume); }
void SoundManager::ESound() { pool_.play(eID, SoundVolume); }
void SoundManager::RSound() { pool_.play(rID, SoundVolume); }
void SoundManager::NormalID() { pool_.play(normalID0, SoundVolume); }
void SoundManager::QhitID() { pool_.play(qHitID, SoundVolume); }
void SoundManager::WhitID() { pool_.play(wHitID, SoundVolume); }
void SoundManager::EhitID() { pool_.play(eHitID, SoundVolume); }
void SoundManager::RhitID() { pool_.play(rHitID, SoundVolume); }
void SoundManager::NormalHitID() { pool_.play(normalHitID, SoundVolume); }
void SoundManager::WotherHitID() { pool_.play(wOtherHitID, SoundVolume); }
// The frost sound is loud in its file; it plays at half the effect volume.
void SoundManager::FrozenSound() { pool_.play(frozenID, SoundVolume * 0.5f); }
void SoundManager::StaticSound() { pool_.play(staticID, SoundVolume); }

namespace {
void playAt(const eng::Ref<eng::AudioSource>& s, float volume) {
    if (auto* src = s.get()) {
        src->setVolume(volume);
        src->play();
    }
}
}  // namespace

void SoundManager::ItemBuySound() { playAt(buyS, SoundVolume); }
void SoundManager::LvUpSound() { playAt(lvUpS, SoundVolume); }
void SoundManager::ItemSelectSound() { playAt(selectS, SoundVolume); }

void SoundManager::BGMstart() {
    if (auto* s = BGM.get()) s->play();
}
void SoundManager::BGMStop() {
    if (auto* s = BGM.get()) s->stop();
}
void SoundManager::BGMOn() {
    if (auto* s = BGM.get()) s->setVolume(0.8f);
}
// The source keeps playing at volume 0, so BGMOn brings the music back without a restart.
void SoundManager::BGMmute() {
    if (auto* s = BGM.get()) s->setVolume(0);
}
void SoundManager::SFXOn() { SoundVolume = 1; }
void SoundManager::SFXmute() { SoundVolume = 0; }

}  // namespace talvo
