#pragma once
// Sound through Web Audio: every file decoded once by the browser
// (decodeAudioData reads the game's MP3 and Ogg files), played on voices of
// their own. The mix keeps the window backend's headroom and ends in the
// same limiter (MixLimiter), run on the page's audio callback. Browsers start
// sound only after a touch or a key; a sound asked for before its file is
// decoded plays once it is. The voices themselves live in the page's script
// (app/web/shell.js).
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace eng::web {

class WebAudio : public AudioBackend {
public:
    WebAudio();
    void sourcePlay(int source, const std::string& clip, bool loop, float volume) override;
    void sourceStop(int source) override;
    void sourceVolume(int source, float volume) override;
    bool sourcePlaying(int source) override;
    void poolCreate(int maxStreams) override;
    int poolLoad(const std::string& path) override;
    int poolPlay(int handle, float left, float right, int priority, int loop, float rate) override;
    void poolUnload(int handle) override;
    void poolRelease() override;
    // While the page is away everything holds; coming back resumes.
    void pauseAll(bool paused);

private:
    std::string resolve(const std::string& path) const;
    int streams_ = 16;
    int nextStream_ = 0;
    std::vector<std::string> pool_;  // handle - 1 -> file ("" once unloaded)
};

}  // namespace eng::web
