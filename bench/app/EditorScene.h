#pragma once

// The editor over a session of pictures added as the photo picker adds
// them, for the benchmarks of bench/app; and what they ask of it.

#include <cstddef>
#include <memory>

#include "AppBenchEditor.h"
#include "platform/graphics/Image.h"

namespace benchmark {
class State;
}
class ViewController;

namespace benchapp {

// Smooth colour with a little noise, as photographs compress.
plat::graphics::Image picture(int width, int height, int seed);
size_t layerCount();
bool coverIsDown();
// Ends the benchmark with an error when the editor did not come up.
void skipWithoutGpu(benchmark::State& state, const std::shared_ptr<ViewController>& editor);

}  // namespace benchapp

// The editor over a session of `layers` pictures of one size, each added as
// the photo picker adds one, on a screen of `screen` points.
class EditorScene {
 public:
  EditorScene(benchmark::State& state, int layers, int width, int height,
              plat::Size screen = AppBenchEditor::kDefaultScreen);
  AppBenchEditor& bench() { return bench_; }
  const std::shared_ptr<ViewController>& editor() const { return editor_; }

 private:
  AppBenchEditor bench_;
  std::shared_ptr<ViewController> editor_;
};
