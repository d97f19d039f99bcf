#pragma once

// What projectors need of the editor around them: the user's selection image,
// the selection overlay switch, the canvas margins and the wait cover. The
// editor installs its own environment at start; the default answers "no
// selection", zero margins and does nothing, which is what headless runs and
// tests of the passes alone want.
//
// Called from any thread that runs or releases a pass; uncoverAfterRun() runs
// on the GPU completion thread and must move interface work to the main queue.

#include <array>
#include <memory>

class KPMetalImage;

class KPFilterProjectorEnvironment {
 public:
  // Left, right, top, bottom.
  using Margins = std::array<float, 4>;

  virtual ~KPFilterProjectorEnvironment() = default;

  virtual std::shared_ptr<KPMetalImage> selectionTarget() const { return nullptr; }
  virtual void setDoNotShowSelection(bool) {}
  virtual Margins canvasMargins() const { return {0, 0, 0, 0}; }
  // Removes the full-screen cover and lets the editor's image view update again.
  virtual void uncoverAfterRun() {}

  static std::shared_ptr<KPFilterProjectorEnvironment> current();
  // Null restores the default.
  static void setCurrent(std::shared_ptr<KPFilterProjectorEnvironment> environment);
};
