#pragma once

// The editor as the desktop program runs it, for timing what a user waits
// for: a fresh data folder and photo library, the desktop device profile, a
// screen driven headless (1024 x 768 unless given), and the classic editor screen. Virtual
// time follows the wall clock, so timers and the render loop tick as often as
// on the desktop while background work runs at its own pace; a frame is the
// window composited on the GPU and waited for, as the window shows it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace benchmark {
class State;
}
namespace plat::ui {
class Compositor;
class HeadlessDriver;
class Window;
}  // namespace plat::ui
class ViewController;

class AppBenchEditor {
 public:
  static constexpr plat::Size kDefaultScreen{1024, 768};

  explicit AppBenchEditor(plat::Size screen = kDefaultScreen);
  ~AppBenchEditor();
  AppBenchEditor(const AppBenchEditor&) = delete;
  AppBenchEditor& operator=(const AppBenchEditor&) = delete;

  const std::filesystem::path& dataFolder() const { return folder_; }
  const std::filesystem::path& libraryFolder() const { return library_; }
  plat::ui::HeadlessDriver& driver() { return *driver_; }

  // The classic editor on the screen (null when the screen is not up).
  std::shared_ptr<ViewController> presentEditor();
  std::shared_ptr<ViewController> editor() const { return editor_; }
  // A picture added as the photo picker adds one (the first in a new
  // session).
  void addPicture(const plat::graphics::Image& picture);

  // Lets virtual time catch up with the wall clock (at least a millisecond),
  // running what falls due.
  void pace();
  // Paces until `done` holds. When it does not within `limitSeconds` of wall
  // time the benchmark ends with an error naming `what`, so no figure comes
  // from a run that did not happen. False then, or when the benchmark has
  // ended already (the caller leaves its loop).
  bool waitFor(benchmark::State& state, const std::string& what, const std::function<bool()>& done,
               double limitSeconds = 120);
  // The frame the window would show now, composited and waited for.
  void drawFrame();
  void drawFrame(plat::ui::Window& window);
  // Draws frames, letting the clock catch up between them, until one draws
  // nothing the frame before did not, as the window stands once what the
  // editor started has shown; false (the benchmark ended) when that does not
  // come.
  bool settle(benchmark::State& state);
  // How many window pixels the last frame drew again.
  uint64_t redrawnPixels() const;

  // A window point of a point of the current layer in fractions of its size.
  plat::Point onCurrentLayer(plat::Point fraction) const;

 private:
  // Paces until `done` holds; false after `limitSeconds` of wall time.
  bool runUntil(const std::function<bool()>& done, double limitSeconds);

  std::filesystem::path folder_;
  std::filesystem::path library_;
  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::unique_ptr<plat::ui::Compositor> compositor_;
  std::shared_ptr<ViewController> editor_;
  double lastPace_ = 0;
};
