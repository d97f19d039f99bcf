#pragma once

// The brush tip preview that the brush and smart brush panels show in the
// middle of the screen while a size slider is dragged. It goes away when
// the drag ends, or within 0.1 s when the panel it belongs to moves or
// leaves the screen (the sheet was dismissed mid-drag). The display view is
// made on first use and kept for the next drag. Main thread only.

#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat {
class Timer;
}
namespace plat::ui {
class View;
}
class oZBrushSizeDisplayView;

class oZBrushSizePreview {
 public:
  static constexpr plat::Size kSize{200, 200};
  static constexpr double kWatchInterval = 0.1;
  static constexpr double kFadeDuration = 0.2;
  // How much higher than the screen's centre it sits on phones.
  static constexpr double kPhoneLift = 90;

  // The size comes from `size` when given, else from the mask settings.
  explicit oZBrushSizePreview(std::function<float()> softness, std::function<float()> size = {});
  ~oZBrushSizePreview();
  oZBrushSizePreview(const oZBrushSizePreview&) = delete;
  oZBrushSizePreview& operator=(const oZBrushSizePreview&) = delete;

  // Shows it over the top-most screen and watches `panel` for movement.
  void showFor(const std::shared_ptr<plat::ui::View>& panel);
  void redraw();
  void hide();
  bool isShown() const;
  const std::shared_ptr<oZBrushSizeDisplayView>& displayView() const { return display_; }

 private:
  void observeMovement();
  plat::Rect panelFrameInWindow() const;

  std::function<float()> softness_;
  std::function<float()> size_;
  std::shared_ptr<oZBrushSizeDisplayView> display_;
  std::shared_ptr<plat::Timer> timer_;
  std::weak_ptr<plat::ui::View> panel_;
  plat::Rect recordedFrame_;
};
