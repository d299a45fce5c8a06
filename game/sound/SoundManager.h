#pragma once
// All sound of the game: the music source, the fourteen effect sounds of a
// run (played by handle through the sound pool) and the three lobby sounds.
// The saved sound options apply from its creation on, so a run started
// without the lobby (--scene Stage) is as loud as the options say.
#include <string>

#include "engine/Engine.h"

namespace talvo {

class SoundManager : public eng::Behaviour<SoundManager> {
public:
    static inline eng::Ref<SoundManager> instance;

    eng::Ref<eng::AudioSource> BGM;
    int talvoDeathID = 0, qID = 0, wID = 0, eID = 0, rID = 0, normalID0 = 0, qHitID = 0, wHitID = 0, rHitID = 0,
        eHitID = 0, normalHitID = 0, wOtherHitID = 0, frozenID = 0, staticID = 0;
    eng::Ref<eng::AudioSource> buyS, lvUpS, selectS;
    float SoundVolume = 1;
    // The sub-folder of the assets that holds the effect files (scene data).
    std::string soundFolder = "sounds";

    void onCreate() override;
    void onQuit() override;

    void talvoDeath();
    void QSound();
    void WSound();
    void ESound();
    void RSound();
    void NormalID();
    void QhitID();
    void WhitID();
    void EhitID();
    void RhitID();
    void NormalHitID();
    void WotherHitID();
    void FrozenSound();
    void StaticSound();
    void ItemBuySound();
    void LvUpSound();
    void ItemSelectSound();
    void BGMstart();
    void BGMStop();
    void BGMOn();
    void BGMmute();
    void SFXOn();
    void SFXmute();

private:
    eng::SoundPool pool_;
};

}  // namespace talvo
