#pragma once

// The raised levels panel that the Level adjustment and the Histogram tool
// share: a picture's histogram for the chosen channel, the channel's
// gradient strip, the input levels on a three-knob slider and the output
// levels on a two-knob one. A moving knob writes the channel's five values
// and reports a passing change; a released one reports a final change.
//
// What it promises: the views and their places (a taller or shorter
// histogram moves everything below it), knobs set in an order that no
// earlier knob can clamp, and a channel outside 0..3 showing the reset
// values and writing nothing.
// What it leaves to subclasses: where the levels live, the chosen channel,
// the picture the histogram shows and whether a release counts as final.

#include <array>
#include <memory>
#include <optional>

#include "core/oZImage.h"
#include "features/KPToolExtendedSettings.h"
#include "uikit/oZTriSliderDelegate.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui
class KPMetalImage;
class oZHistogramView;
class oZTriSliderView;

class KPLevelsPanel : public KPToolExtendedSettings, public oZTriSliderDelegate {
 public:
  // One channel's input levels (low, middle, high) and output levels.
  struct ChannelLevels {
    float low = 0;
    float mid = 0.5f;
    float high = 1;
    float outLow = 0;
    float outHigh = 1;
  };

  ~KPLevelsPanel() override;

  double getHeight() const override { return layout_.height; }
  void syncSliders() override;
  void fillParams();
  void updateHistogramView();

  void sliderMovingKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;
  void sliderMovedKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;

  // Sets the knobs in an order that no earlier knob can clamp.
  static void placeKnobs(oZTriSliderView& slider, float low, float mid, float high, bool withMiddle);
  // A strip of 100 x 1 pixels from A towards B.
  static oZImage createImageFromColorToColor(const oZRGBAColor& from, const oZRGBAColor& to);

  const std::shared_ptr<oZHistogramView>& histogramView() const { return histogramView_; }
  const std::shared_ptr<oZTriSliderView>& trisliderView() const { return trisliderView_; }
  const std::shared_ptr<oZTriSliderView>& bisliderView() const { return bisliderView_; }
  const std::shared_ptr<plat::ui::ImageView>& inputImageView() const { return inputImageView_; }
  // The strip shown, 0..3 as the channels, -1 before the first.
  int shownStrip() const { return shownStrip_; }

 protected:
  // The panel's height, the input label's top and width, and the
  // histogram's height.
  struct Layout {
    double height;
    double labelTop;
    double labelWidth;
    double histogramHeight;
  };
  static constexpr double kWidth = 375;
  static constexpr double kInset = 15;
  static constexpr double kInner = kWidth - 2 * kInset;

  explicit KPLevelsPanel(Layout layout);
  void loadView() override;
  void viewDidLoad() override;

  // The chosen channel (0 master, 1 red, 2 green, 3 blue); none while there
  // are no levels to show.
  virtual std::optional<int> currentChannel() const = 0;
  virtual ChannelLevels levelsOfChannel(int channel) const = 0;
  virtual void setLevelsOfChannel(int channel, const ChannelLevels& levels) = 0;
  virtual std::shared_ptr<KPMetalImage> histogramImage() const = 0;
  // Whether a released knob reports a final change to the store.
  virtual bool releaseIsFinalChange() const = 0;
  // Tells the host; `final` for a release.
  void report(bool final);

 private:
  Layout layout_;
  std::array<oZImage, 4> strips_;
  std::shared_ptr<oZHistogramView> histogramView_;
  std::shared_ptr<oZTriSliderView> trisliderView_;
  std::shared_ptr<oZTriSliderView> bisliderView_;
  std::shared_ptr<plat::ui::ImageView> inputImageView_;
  std::shared_ptr<plat::ui::Label> inputLabel_;
  std::shared_ptr<plat::ui::Label> outputLabel_;
  int shownStrip_ = -1;
};
