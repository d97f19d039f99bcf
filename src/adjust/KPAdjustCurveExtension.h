#pragma once

// The raised panel of the Curve adjustment: four curve editors stacked on
// one frame, master, red, green and blue, of which the adjustment's current
// channel is in front and takes touches while the other three show faintly
// behind it. The panel keeps each channel's curve in editor units (0 to the
// editing height H) and, on every move and at the end of a touch, writes
// all four point lists of the adjustment on 0..255 (rounded, halves away
// from zero). Lists of fewer than 4 numbers or of an odd count are not
// loaded; the channel keeps its curve.
//
// The scale between the two units is taken from the red curve's last x; a
// red curve ending at x 0 would divide by zero, so the editing height
// stands in for it then.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "adjust/oZCurve.h"
#include "adjust/oZCurveControlViewDelegate.h"
#include "core/oZColorFunctions.h"
#include "features/KPToolExtendedSettings.h"

class KPLayerAdjustCurve;
class oZCurveControlView;

class KPAdjustCurveExtension : public KPToolExtendedSettings, public oZCurveControlViewDelegate {
 public:
  static constexpr double kHeight = 240;
  static constexpr double kInactiveAlpha = 0.2;

  double getHeight() const override { return kHeight; }
  void syncSliders() override;
  void currentChannelChanged(int64_t channel);
  void updateParams();

  void curveControlViewStart(oZCurveControlView& view) override;
  void curveControlViewMove(oZCurveControlView& view) override;
  void curveControlViewEnd(oZCurveControlView& view) override;
  void curveControlViewCancel(oZCurveControlView& view) override;

  // Master, red, green, blue.
  const std::shared_ptr<oZCurveControlView>& curveView(size_t channel) const { return views_[channel]; }
  const oZCurve& curve(size_t channel) const { return curves_[channel]; }
  const std::shared_ptr<plat::ui::View>& containerView() const { return containerView_; }

 protected:
  KPAdjustCurveExtension() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupCurveView();
  // The red curve's last x, or the editing height when that is not positive.
  float redScale() const;
  KPLayerAdjustCurve* kind() const;

  std::array<std::shared_ptr<oZCurveControlView>, 4> views_;
  std::array<oZCurve, 4> curves_;
  std::shared_ptr<plat::ui::View> containerView_;
};
