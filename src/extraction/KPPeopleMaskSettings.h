#pragma once

// The small floating panel that tunes the automatic masks: the box pass and
// matting on or off, and the two segmentation score thresholds. It lies over
// the top-most screen behind a dimming view that covers everything else, so
// the editor hears no touch until the panel is gone; a touch outside the
// panel closes it. Every change goes into the mask settings at once (they
// are not saved). One panel exists at a time. Main thread only.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Control;
class Switch;
class VisualEffectView;
}  // namespace plat::ui

class KPTouchObserver;
class oZSlider;

class KPPeopleMaskSettings : public plat::ui::ViewController,
                             public KPTouchObserverDelegate,
                             public oZSliderDelegate {
 public:
  static constexpr plat::Size kSize{314, 258};
  static constexpr double kFadeDuration = 0.3;
  // A minimum above the maximum slides back after this, taking as long again.
  static constexpr double kCorrectionDelay = 0.2;

  // Makes a new panel, keeps it as the one panel and shows it.
  static void show();
  // The panel from show() until it has faded out.
  static std::shared_ptr<KPPeopleMaskSettings> shared();

  // Places the panel in the middle of the top-most screen and fades it in.
  void showPanel();
  // Fades the panel out and removes it.
  void hide();
  plat::Size getSize() const { return kSize; }

  void stateChanged(plat::ui::Control& sender);
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderValueChanging(oZSlider&, float) override {}
  void touchedOutside(KPTouchObserver& observer) override;

  double mStartTime() const { return mStartTime_; }
  const std::shared_ptr<plat::ui::View>& backgroundView() const { return backgroundView_; }
  std::shared_ptr<plat::ui::Switch> cropSwitch() const { return cropSwitch_.lock(); }
  std::shared_ptr<plat::ui::Switch> mattingSwitch() const { return mattingSwitch_.lock(); }
  std::shared_ptr<oZSlider> minScoreSlider() const { return minScoreSlider_.lock(); }
  std::shared_ptr<oZSlider> maxScoreSlider() const { return maxScoreSlider_.lock(); }
  std::shared_ptr<plat::ui::VisualEffectView> visualEffectView() const { return visualEffectView_.lock(); }

 protected:
  KPPeopleMaskSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void addRow(plat::ui::View& root, const char* title, double y);
  void slideBackTo(float minScore, float maxScore);

  double mStartTime_ = 0;
  std::shared_ptr<KPTouchObserver> mTouchObserver_;
  std::shared_ptr<plat::ui::View> backgroundView_;
  std::weak_ptr<plat::ui::Switch> cropSwitch_;
  std::weak_ptr<plat::ui::Switch> mattingSwitch_;
  std::weak_ptr<oZSlider> minScoreSlider_;
  std::weak_ptr<oZSlider> maxScoreSlider_;
  std::weak_ptr<plat::ui::VisualEffectView> visualEffectView_;
};
