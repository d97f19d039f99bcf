#pragma once

// The desktop front end: an SDL window that shows a Window's tree and feeds
// it input. Window coordinates are points; the drawable's pixels over points
// give the screen scale. Resizing the window resizes the screen (and so its
// orientation) and goes on as a device's size change does
// (Window::screenDidChangeSize); the mouse, wheel and keys are mapped as
// DesktopInput says; focus and minimising drive the application's lifecycle;
// files dropped on the window go to the view under the pointer that takes
// them, or are opened through the application; closing it ends the main
// run loop. While it is open, the general pasteboard uses the desktop
// clipboard.
//
// Frames are shown only when something in a view tree changed since the last
// one. On an X11 display they are composited on the GPU and shown on the
// window's EGL surface; elsewhere (Wayland, SDL's dummy driver, a GPU that
// was started before the window) they are drawn on the CPU and shown through
// SDL's renderer. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/DesktopInput.h"
#include "platform/ui/Window.h"

namespace plat::ui {

struct DesktopWindowOptions {
  std::string title = "vorandel";
  bool hidden = false;
  // In points; by default the first window's size (fittedWindowSize of the
  // display's usable area).
  std::optional<Size> size;
  // Called after each frame the window shows.
  std::function<void()> framePresented;
};

class DesktopWindow {
 public:
  // Null (and a log line) when SDL has no video device to open it on.
  static std::unique_ptr<DesktopWindow> create(std::shared_ptr<Window> window,
                                               DesktopWindowOptions options = {});
  // Tells the GPU device which X11 display windows will be on, before
  // anything makes the device; without it windows fall back to the CPU path.
  // SDL's video subsystem stays up from here until SDL_Quit. False where
  // there is no X11 display or the device exists already.
  static bool prepareGpuPresentation();
  // The first window's size in points: at most 1366 x 1024, scaled down
  // evenly to fit the display's usable area.
  static Size fittedWindowSize(Size usableArea);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Handles every pending event; false once closing was asked for.
  bool pumpEvents();
  // Draws and shows a frame if anything changed; answers whether it did.
  bool presentIfChanged();
  // SDL events wake the main run loop, and a display link presents frames.
  void attachToMainRunLoop();
  bool isCloseRequested() const;

 private:
  struct Impl;
  explicit DesktopWindow(std::unique_ptr<Impl> impl);
  static Size firstWindowSize();
  bool showFrameIfChanged();

  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::ui
