#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The editor's dark background, until the interface draws its own.
constexpr Uint8 kBackground[3] = {28, 28, 30};

int runPlaceholderWindow() {
  SDL_Window* window = SDL_CreateWindow("Vorandel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "vorandel: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  bool running = true;
  while (running) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) && event.type == SDL_QUIT) running = false;
    if (renderer) {
      SDL_SetRenderDrawColor(renderer, kBackground[0], kBackground[1], kBackground[2], 255);
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  return 0;
}

// SDL falls back to drivers that show nothing when there is no display;
// those count only when asked for by name.
bool hasVisibleDisplay() {
  const bool named =
      std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
  if (!named || SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  return !invisible || std::getenv("SDL_VIDEODRIVER") != nullptr;
}

}  // namespace

int main(int, char**) {
  if (!hasVisibleDisplay()) {
    std::fprintf(stderr,
                 "vorandel: no display available; set DISPLAY or WAYLAND_DISPLAY to run the editor\n");
    SDL_Quit();
    return 1;
  }
  const int status = runPlaceholderWindow();
  SDL_Quit();
  return status;
}
