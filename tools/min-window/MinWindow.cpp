// The least a program can do to show the game's first frame: open the same
// window with the same flags and renderer, clear it and present it once.
// The benchmark times it beside the game's own start-up, in the same run.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int w = 1280, h = 720;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0) std::sscanf(argv[i + 1], "%dx%d", &w, &h);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // What the game initialises before its first frame (controllers come after it).
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    const Uint64 opened = SDL_GetPerformanceCounter();
    SDL_Window* win = SDL_CreateWindow("Talvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    std::printf("first frame shown: %.1f ms after the window opened\n",
                double(SDL_GetPerformanceCounter() - opened) / double(SDL_GetPerformanceFrequency()) * 1000);
    std::fflush(stdout);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
