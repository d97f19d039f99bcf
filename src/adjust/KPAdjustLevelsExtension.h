#pragma once

// The raised panel of the Level adjustment: the histogram of the picture
// that enters the adjustment layer (the layers beneath it over black, made
// once when the panel loads), a strip of the chosen channel, the input
// levels on a three-knob slider and the output levels on a two-knob one.
// Every knob report writes all five values of the adjustment's current
// channel, whichever knob moved; a channel outside 0..3 writes nothing and
// shows the reset values.

#include <array>
#include <memory>

#include "core/oZImage.h"
#include "features/KPToolExtendedSettings.h"
#include "uikit/oZTriSliderDelegate.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui
class KPLayerStack;
class KPMetalImage;
class oZHistogramView;
class oZTriSliderView;

class KPAdjustLevelsExtension : public KPToolExtendedSettings, public oZTriSliderDelegate {
 public:
  static constexpr double kHeight = 222;
  static constexpr int kCompositeSide = 1024;

  double getHeight() const override { return kHeight; }
  void syncSliders() override;
  void fillParams();
  void updateHistogramView();

  void sliderMovingKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;
  void sliderMovedKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;

  // The layers below `current` composited over black at `longestSide`,
  // with `current` and every layer above it hidden for the call only.
  static std::shared_ptr<KPMetalImage> compositeBeneath(KPLayerStack& stack, int current, int longestSide);
  // Sets the knobs in an order that no earlier knob can clamp.
  static void placeKnobs(oZTriSliderView& slider, float low, float mid, float high, bool withMiddle);
  // A strip of 100 x 1 pixels from A towards B.
  static oZImage createImageFromColorToColor(const oZRGBAColor& from, const oZRGBAColor& to);

  const std::shared_ptr<oZHistogramView>& histogramView() const { return histogramView_; }
  const std::shared_ptr<oZTriSliderView>& trisliderView() const { return trisliderView_; }
  const std::shared_ptr<oZTriSliderView>& bisliderView() const { return bisliderView_; }
  const std::shared_ptr<plat::ui::ImageView>& inputImageView() const { return inputImageView_; }
  const std::shared_ptr<KPMetalImage>& flattenImage() const { return mFlattenImage; }
  // The strip shown, 0..3 as the channels, -1 before the first.
  int shownStrip() const { return shownStrip_; }

 protected:
  KPAdjustLevelsExtension() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void report(bool final);

  std::array<oZImage, 4> strips_;
  std::shared_ptr<KPMetalImage> mFlattenImage;
  std::shared_ptr<oZHistogramView> histogramView_;
  std::shared_ptr<oZTriSliderView> trisliderView_;
  std::shared_ptr<oZTriSliderView> bisliderView_;
  std::shared_ptr<plat::ui::ImageView> inputImageView_;
  std::shared_ptr<plat::ui::Label> inputLabel_;
  std::shared_ptr<plat::ui::Label> outputLabel_;
  int shownStrip_ = -1;
};
