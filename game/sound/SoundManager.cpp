#include "game/sound/SoundManager.h"

// Placeholder until the sound manager lands: every operation is silent.
namespace talvo {

void SoundManager::onCreate() {}
void SoundManager::onQuit() {}
void SoundManager::talvoDeath() {}
void SoundManager::QSound() {}
void SoundManager::WSound() {}
void SoundManager::ESound() {}
void SoundManager::RSound() {}
void SoundManager::NormalID() {}
void SoundManager::QhitID() {}
void SoundManager::WhitID() {}
void SoundManager::EhitID() {}
void SoundManager::RhitID() {}
void SoundManager::NormalHitID() {}
void SoundManager::WotherHitID() {}
void SoundManager::FrozenSound() {}
void SoundManager::StaticSound() {}
void SoundManager::ItemBuySound() {}
void SoundManager::LvUpSound() {}
void SoundManager::ItemSelectSound() {}
void SoundManager::BGMstart() {}
void SoundManager::BGMStop() {}
void SoundManager::BGMOn() {}
void SoundManager::BGMmute() {}
void SoundManager::SFXOn() {}
void SoundManager::SFXmute() {}

}  // namespace talvo
