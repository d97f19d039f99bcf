#pragma once

// The mask blur and shrink panel: a small floating panel at the bottom of
// the editor that feathers the current layer's whole mask with a Gaussian
// blur and shrinks or expands it with a square kernel. Every change is
// previewed live in the layer's own alpha; the preview enters the mask
// history as one whole-layer replace step when the panel closes or its host
// asks for a commit, and only when the change test passes.
//
// Closed -> opening -> open -> closing -> closed; show and hide requests
// during an animation are refused and isShown keeps its value. While open
// the panel is a render-loop object: each tick performs the pending task
// (1 snapshot, 2 live blur). Live blurs run on the editor's background queue,
// at most one on the GPU, throttled to one per 20 ms; everything else runs
// on the main thread.

#include <atomic>
#include <memory>
#include <string>

#include "core/KPRenderLoop.h"
#include "maskscreens/oZMaskShrinkExpand.h"
#include "platform/foundation/Semaphore.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Label;
class VisualEffectView;
}  // namespace plat::ui
class KPBlurTool;
class KPMetalImage;
class oZSlider;

class oZMaskBlurViewController : public plat::ui::ViewController,
                                 public KPRenderLoop,
                                 public oZSliderDelegate {
 public:
  enum Task { kTaskNone = 0, kTaskSnapshot = 1, kTaskLiveBlur = 2 };
  static constexpr double kHeight = 204;
  static constexpr double kClassicHeight = 100;
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kShrunkScale = 0.9;
  static constexpr double kLiveBlurInterval = 0.02;
  static constexpr double kShrinkDelay = 0.1;
  static constexpr int kBlurMaxSide = 1024;

  ~oZMaskBlurViewController() override;

  // r = 10 blur + 200 more blur.
  static float blurRadiusFor(float blur, float moreBlur);
  // r >= 0.5, or the shrink slider at least one step (of 50) from its centre.
  static bool changeTestFor(float radius, float shrinkValue);

  bool showHideSettings();
  bool isShown() const { return isShown_; }
  bool isAnimating() const { return mIsAnimating; }
  bool isDirty() const { return isDirty_; }
  void commitBlurIfNeeded();
  void runRenderLoop() override;
  bool hasChanges() const;
  float getBlurRadius() const;
  plat::Size getSize() const;
  // Removes the panel at once (its host lets it go).
  void dismantle();

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

  // The shrink/expand step of a slider release, without cover or delay.
  void shrinkOrExpand();
  // A blur request; live requests are throttled and run in the background.
  void blurMask(bool live);

  const std::shared_ptr<oZSlider>& sliderBlur() const { return sliderBlur_; }
  const std::shared_ptr<oZSlider>& sliderMoreBlur() const { return sliderMoreBlur_; }
  const std::shared_ptr<oZSlider>& sliderShrink() const { return sliderShrink_; }
  const std::shared_ptr<plat::ui::Label>& labelBlur() const { return labelBlur_; }
  int currentTask() const { return currentTask_; }
  bool maskBlurred() const { return mMaskBlurred; }
  const std::shared_ptr<KPMetalImage>& sourceImage() const { return mSourceImage; }

 protected:
  oZMaskBlurViewController();
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<plat::ui::Label> makeLabel(plat::Rect frame, const char* text);
  std::shared_ptr<oZSlider> makeSlider(plat::Rect frame, float bias);
  bool showSettings();
  bool hideSettings();
  void takeSnapshot();
  void doBlurMask();
  void doApplyMask();
  void revertBlur();
  void commitBlur();
  void fadeBackdrop(bool faded);
  void markLayerChanged(bool refreshHalf) const;
  void runShrinkBehindCover();

  std::shared_ptr<oZSlider> sliderBlur_;
  std::shared_ptr<oZSlider> sliderMoreBlur_;
  std::shared_ptr<oZSlider> sliderShrink_;
  std::shared_ptr<plat::ui::Label> labelBlur_;
  std::shared_ptr<plat::ui::Label> labelMoreBlur_;
  std::shared_ptr<plat::ui::Label> shrinkLabel_;
  std::shared_ptr<plat::ui::Label> expandLabel_;
  std::shared_ptr<plat::ui::View> mContainerView;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  bool isShown_ = false;
  bool mIsAnimating = false;
  std::atomic<int> currentTask_{kTaskNone};
  bool isDirty_ = false;
  bool fastBlurSupported_ = true;
  double lastBlurTime_ = 0;
  bool mMaskBlurred = false;
  float mLastBlurRadius = 0;
  std::shared_ptr<KPMetalImage> mSourceImage;
  std::shared_ptr<KPMetalImage> mBlurInput;
  std::shared_ptr<KPMetalImage> mBlurTarget;
  oZMaskShrinkExpand mShrink;
  std::shared_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
