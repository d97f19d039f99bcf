#pragma once

// The lasso's settings: the edge feather (whole hundredths of the slider,
// sent to the tool when the drag ends), which side of the loop is masked
// and the magnet. Holding a finger on the panel's background for three
// seconds flips the lasso's autocomplete, with a heavy tick and a toast;
// lifting the finger or the system cancelling the touch stops the count,
// and a second finger meanwhile does not restart it.

#include <memory>

#include "maskscreens/oZMaskSettings.h"
#include "platform/ui/FeedbackGenerator.h"

namespace plat {
class Timer;
}

class oZLassoMaskSettings : public oZMaskSettings {
 public:
  static constexpr double kAutoCompleteHold = 3.0;

  ~oZLassoMaskSettings() override;

  std::shared_ptr<oZSlider> mSliderRadius() const { return mSliderRadius_.lock(); }
  std::shared_ptr<oZSegmentedControl> mLassoOptionsSegment() const { return mLassoOptionsSegment_.lock(); }
  std::shared_ptr<oZCheckButtonView> magnetCheckbutton() const { return magnetCheckbutton_.lock(); }
  std::shared_ptr<plat::ui::Label> mSmoothnessLabel() const { return mSmoothnessLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mMaskAreaLabel() const { return mMaskAreaLabel_.lock(); }
  bool isCountingDown() const { return settingsChangerTimer_ != nullptr; }

  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  oZLassoMaskSettings() = default;
  void loadView() override;

  // The tool's own magnet switch.
  virtual bool magnetEnabled() const;
  virtual void setMagnetEnabled(bool enabled);
  virtual bool hasAutoCompleteSwitch() const { return true; }

 private:
  void paramsChanging();
  void stopAutoCompleteTimer();
  void flipAutoComplete();

  std::weak_ptr<oZSlider> mSliderRadius_;
  std::weak_ptr<oZSegmentedControl> mLassoOptionsSegment_;
  std::weak_ptr<oZCheckButtonView> magnetCheckbutton_;
  std::weak_ptr<plat::ui::Label> mSmoothnessLabel_;
  std::weak_ptr<plat::ui::Label> mMaskAreaLabel_;
  plat::ui::FeedbackGenerator impactGenerator_{plat::ui::ImpactFeedbackStyle::Heavy};
  std::shared_ptr<plat::Timer> settingsChangerTimer_;
};
