/*
 * Chooses the path of a bundled font file, regular or bold, checking that it exists when there is
 * an assets folder.
 */
#include "engine/backend/draw/Font.h"

#include "engine/platform/Storage.h"

namespace eng::draw {

std::string fontPath(bool bold) {
    const char* file = bold ? "NanumGothicBold.ttf" : "NanumGothic.ttf";
    if (Storage::assetsDir().empty()) return std::string("fonts/") + file;  // inside the APK
    std::string bundled = Storage::assetsDir() + "/fonts/" + file;
    if (Storage::exists(bundled)) return bundled;
    // Missing bold retries as regular; missing regular ends with an empty path.
    return bold ? fontPath(false) : std::string();
}

}  // namespace eng::draw
