#pragma once

// The floating panel that sets the current layer's opacity and blend mode:
// an opacity slider (horizontal on phones, vertical on tablets) and a grid
// of the 18 modes, each with a live preview of the whole composite with the
// current layer drawn in that mode. Opacity is live while the slider moves
// and saved on release; a mode is applied and saved at once. No undo is
// recorded. Previews are made one per render tick, at the canvas size
// fitted into 256 pixels, and remade at that size whenever the canvas size
// changed. Owners toggle the panel and refresh it; it knows none of them.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KPRenderLoop.h"
#include "core/oZAutorotateHandler.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSliderDelegate.h"
#include "uikit/oZVSliderDelegate.h"

namespace plat::ui {
class CollectionViewFlowLayout;
class Label;
class VisualEffectView;
}  // namespace plat::ui
class KPBlendProjector;
class KPCheckboardProjector;
class KPMetalImage;
class oZImage;
class oZSlider;
class oZVSlider;

class oZTransformSettingsViewController : public plat::ui::ViewController,
                                          public plat::ui::CollectionViewDataSource,
                                          public plat::ui::CollectionViewDelegate,
                                          public KPRenderLoop,
                                          public oZSliderDelegate,
                                          public oZVSliderDelegate,
                                          public oZAutorotateHandler {
 public:
  static constexpr int kPreviewMaxSide = 256;
  static constexpr double kPhoneHeight = 160;
  static constexpr double kTabletWidth = 97;

  ~oZTransformSettingsViewController() override;

  bool isShown() const { return isShown_; }
  bool lightBackground() const { return lightBackground_; }
  void setLightBackground(bool light);
  bool isAnimating() const { return mIsAnimating; }

  void showHideSettings();
  // False when another show or hide is still animating.
  bool showSettings();
  bool hideSettings();
  // Takes the current layer's opacity and mode into the slider and grid.
  void refresh();
  void updateIcons();
  void runRenderLoop() override;
  void runBlenderForBlendMode(int32_t mode);
  void updatePreviewInMainThread(int32_t mode);
  plat::Size getSize();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void changeOrientationTo(int64_t orientation) override;

  bool needsUpdateIcons() const { return mNeedsUpdateIcons; }
  int32_t numValidIcons() const { return mNumValidIcons; }
  const std::vector<std::shared_ptr<oZImage>>& iconPixels() const { return mIconPixels; }
  plat::Size previewSize() const { return previewSize_; }
  std::shared_ptr<oZSlider> transparencySlider() const { return transparencySlider_; }
  std::shared_ptr<oZVSlider> transparencySliderV() const { return transparencySliderV_; }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_; }

  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderValueChanging(oZVSlider& slider, float value) override;
  void sliderValueChanged(oZVSlider& slider, float value) override;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  oZTransformSettingsViewController();
  void loadView() override;
  void viewDidLoad() override;

 private:
  void opacityChanging(float value);
  void opacityChanged();
  void setSliderValue(float value);
  void selectCurrentMode();
  bool ensurePreviewTargets();
  void finishAnimation();

  bool isShown_ = false;
  bool lightBackground_ = false;
  bool mIsAnimating = false;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  std::shared_ptr<oZSlider> transparencySlider_;
  std::shared_ptr<oZVSlider> transparencySliderV_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::Label> opacityLabel_;
  std::shared_ptr<plat::ui::Label> blendModeLabel_;
  int64_t mCurrentOrientation = 1;
  std::unique_ptr<KPBlendProjector> mBlendProjector;
  std::unique_ptr<KPCheckboardProjector> mCheckboardProjector;
  std::shared_ptr<KPMetalImage> mIconTarget;
  std::shared_ptr<KPMetalImage> mBaseRenderTarget[2];
  std::shared_ptr<KPMetalImage> mDummyMaskTarget;
  plat::Size previewSize_;
  std::vector<std::shared_ptr<oZImage>> mIconPixels;
  std::vector<plat::graphics::Image> mIconImages;
  bool mNeedsUpdateIcons = false;
  int32_t mCurrentUpdatingIconIndex = 0;
  int32_t mNumValidIcons = 0;
};
