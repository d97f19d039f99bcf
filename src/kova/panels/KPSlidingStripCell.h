#pragma once

// An item of a sliding strip (see KPIconCaptionCell), with a glow image
// over the icon for the item a strip points out.
//
// The glow shows still: the cell keeps a timer slot that it stops whenever
// the glow is shown, hidden or the cell goes, and offers the step
// rotateImage for whoever wants to drive it. Main thread only.

#include <cstdint>
#include <memory>

#include "kova/panels/KPIconCaptionCell.h"

namespace plat {
class Timer;
}  // namespace plat

class KPSlidingStripCell : public KPIconCaptionCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPSlidingStripCell";

  ~KPSlidingStripCell() override;

  const std::shared_ptr<plat::ui::ImageView>& glowView() const { return glowView_; }

  bool showGlowAnimation() const { return showGlowAnimation_; }
  void setShowGlowAnimation(bool show);

  // One step of the glow's turning and pulsing, shown after a second.
  void rotateImage();
  double angle() const { return angle_; }
  double glowAlpha() const { return glowAlpha_; }

 protected:
  explicit KPSlidingStripCell(plat::Rect frame = {});
  void didMake() override;

  void setupCellViews();

 private:
  void stopTimer(bool clear);

  std::shared_ptr<plat::ui::ImageView> glowView_;
  std::shared_ptr<plat::Timer> timer_;
  double angle_ = 0;
  double glowAlpha_ = 0.8;
  double glowDelta_ = -0.03;
  bool showGlowAnimation_ = false;
};
