// The least a desktop game does before its first frame: SDL's video, a window the size of the game's
// first window, a renderer (SDL's own choice, or SDL_RENDER_DRIVER), one cleared frame presented (then
// "first frame" on standard output), then it quits. bench_desktop starts it beside the game to compare
// their start-ups. With a number N it presents N frames, each with a small blended picture drawn on it
// (so the driver has made what drawing pictures needs), to show what the GL driver holds of its own.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  // With the software renderer, shown as the game shows it: through the window system, not a GL texture.
  const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
  if (driver != nullptr && SDL_strcmp(driver, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 360, 640,
                                        SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  std::puts("first frame");
  std::fflush(stdout);
  if (frames > 1) {
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 64, 64);
    static Uint32 pixels[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) pixels[i] = 0x80ff8040u;
    if (picture != nullptr) {
      SDL_UpdateTexture(picture, nullptr, pixels, 64 * 4);
      SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    }
    for (long f = 1; f < frames; ++f) {
      while (SDL_PollEvent(&e)) {
      }
      SDL_RenderClear(renderer);
      const SDL_Rect at{static_cast<int>(f % 200), 100, 64, 64};
      if (picture != nullptr) SDL_RenderCopy(renderer, picture, nullptr, &at);
      SDL_RenderPresent(renderer);
    }
    if (picture != nullptr) SDL_DestroyTexture(picture);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
