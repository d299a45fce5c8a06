// talvo_icon FILE.png [SIZE]: draws the desktop icon (the hero on the arena
// floor) with the game's own shapes and palette, through the software
// renderer, so the build needs no image files or tools.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlRender.h"
#include "scenes/Artwork.h"

using namespace eng;
namespace art = talvo::art;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvo_icon FILE.png [SIZE]\n");
        return 2;
    }
    int size = argc > 2 ? std::atoi(argv[2]) : 256;
    if (size < 16 || size > 1024) size = 256;

    World w;
    auto& cam = w.create("Main Camera");
    cam.add<Camera>().background = Color(0, 0, 0, 0);
    cam.get<Camera>()->orthographicSize = 1;  // the view is two units high

    // A rounded tile of arena floor with the wall's glow around it.
    art::spriteObject(w, "Glow", nullptr, {}, Shape::RoundRect, {1.98f, 1.98f}, art::kWallGlow, 0)
        .get<SpriteRenderer>()
        ->sprite.corner = 0.42f;
    art::spriteObject(w, "Floor", nullptr, {}, Shape::RoundRect, {1.86f, 1.86f}, art::kFloor, 1)
        .get<SpriteRenderer>()
        ->sprite.corner = 0.36f;
    // The hero as the run draws him, larger: outline, cape, hands, body,
    // visor; facing up and to the right.
    auto& hero = w.create("Hero");
    hero.transform.localRotation = -30;
    hero.transform.localPosition = {0.04f, 0.08f};
    auto part = [&](Vec2 at, Shape s, Vec2 sz, Color c, int order) -> SpriteRenderer& {
        return *art::spriteObject(w, "Part", &hero, at * 1.15f, s, sz * 1.15f, c, order).get<SpriteRenderer>();
    };
    for (const art::HeroPart& p : art::kHeroParts)
        part(p.at, p.shape, p.size, p.color, 3 + p.layer).sprite.corner = p.corner * 1.15f;

    auto rgba = sdl::renderToRgba(w, size, size);
    if (rgba.empty() || !sdl::writePng(argv[1], size, size, rgba.data())) {
        std::fprintf(stderr, "talvo_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
