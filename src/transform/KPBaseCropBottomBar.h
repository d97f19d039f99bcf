#pragma once

// The Home tool that crops. Canvas mode (the start) crops and straightens
// the whole composition: the canvas gets a new size and every layer a new
// placement, no pixels change, and one crop action is recorded. Layer mode
// straightens and cuts the current layer's pixels alone, keeps the cut-out
// where it was on the canvas and records it as a new version of the layer.
// Both modes offer 12 ratio presets and the straighten dial; layer mode adds
// "Auto Crop" (the bounds of the visible pixels).
//
// The canvas straightening lives in the placements until accept or close
// (close and a mode switch put the placements of when the bar loaded back);
// the layer straightening lives in `rotatedLayer`, drawn on the editor's
// background queue and shown in place of the layer until accept or close.
// Main thread, except the straightening pass.

#include <array>
#include <memory>
#include <vector>

#include "classic/pages/KPHomeToolsBottomBar.h"
#include "core/oZAutorotateHandler.h"
#include "document/oZBlendInfo.h"
#include "document/oZBlendInfoSnapShot.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "transform/KPBaseCropViewDelegate.h"
#include "transform/KPNumberPair.h"
#include "uikit/KPAngleSelectorDelegate.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
}  // namespace plat::ui
class KPAngleSelector;
class KPBaseCropView;
class KPCropToolbar;
class KPImageStraightner;
class KPMetalImage;

class KPBaseCropBottomBar : public KPHomeToolsBottomBar,
                            public plat::ui::CollectionViewDataSource,
                            public plat::ui::CollectionViewDelegateFlowLayout,
                            public KPBaseCropViewDelegate,
                            public KPAngleSelectorDelegate,
                            public oZAutorotateHandler {
 public:
  static constexpr int kMaxLayers = 128;
  static constexpr double kTolerance = 0.001;
  static constexpr double kRatioTolerance = 0.01;
  static constexpr double kAutoCropFade = 0.2;
  static constexpr double kIconSide = 60;
  static constexpr double kIconLongSide = 44;
  static constexpr double kOrientationDuration = 0.3;

  static const std::vector<KPNumberPair>& cropRatios();
  static std::string ratioLabel(const KPNumberPair& ratio);

  // --- placement formulas (canvas W by H)
  static oZBlendInfo computeBlendInfoWithOldSizeAndOldBlendInfoForAngle(plat::Size size,
                                                                        const oZBlendInfo& info,
                                                                        double angle);
  static oZBlendInfo computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(plat::Size size,
                                                                           const oZBlendInfo& info,
                                                                           plat::Rect cropRect);
  static oZBlendInfo computeCroppedBlendInfoForCropRectWithInitialBlendInfo(plat::Rect cropRect,
                                                                            const oZBlendInfo& info);
  // A crop whose sides stay at least one pixel of an image of `size`.
  static plat::Rect atLeastOnePixel(plat::Rect cropRect, plat::Size size);

  // --- tool
  std::shared_ptr<KPHomeToolToolbar> toolbar() override;
  std::shared_ptr<KPHomeToolView> toolView() override;
  std::shared_ptr<KPBaseCropView> cropView();
  bool allowZoom() override { return false; }
  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;
  void homeToolToolbarCustomCommand(int command) override;

  void angleSelectorAngleWillChange(KPAngleSelector&, double) override {}
  void angleSelectorAngleChanging(KPAngleSelector& selector, double angle) override;
  void angleSelectorAngleChanged(KPAngleSelector& selector, double angle) override;
  void baseCropViewRectChangedRect(KPBaseCropView& view, plat::Rect rect) override;

  void rotateLayerStackForAngle(double angle);
  void rotateCurrentLayerForAngle(double angle);
  void resetLayerStackAngle();
  void applyLayerStackCropAndAngle();
  void applyCurrentLayerStackCropAndAngle();
  void cropToMask();
  void checkIfCropEnabledAngle(plat::Rect rect, double angle);
  void selectRatio(int index);
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;

  bool croppingLyer() const { return croppingLyer_; }
  int currentAspectSelection() const { return mCurrentAspectSelection; }
  int64_t currentOrientation() const { return mCurrentOrientation; }
  const std::shared_ptr<KPMetalImage>& rotatedLayer() const { return rotatedLayer_; }
  const std::shared_ptr<KPAngleSelector>& angleSelector() const { return angleSelector_; }
  std::shared_ptr<plat::ui::Button> cropToMaskButton() const { return cropToMaskButton_; }
  std::shared_ptr<plat::ui::Label> cropToMaskLabel() const { return cropToMaskLabel_; }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_; }
  const std::vector<plat::graphics::Image>& ratioIcons() const { return mRatioIcons; }
  KPImageStraightner& straighter() { return *straighter_; }

 protected:
  KPBaseCropBottomBar();
  void loadView() override;
  void viewDidLoad() override;

 private:
  void createRatioIcons();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void flagShadowPositions();
  void finishTool();
  // Waits for the straightening passes queued so far.
  void drainStraightening();

  std::array<oZBlendInfo, kMaxLayers> mOldBlendInfo{};
  int oldLayerCount_ = 0;
  oZBlendInfoSnapShot mOldSnapshot;
  std::vector<plat::graphics::Image> mRatioIcons;
  int mCurrentAspectSelection = 0;
  int64_t mCurrentOrientation = 1;
  bool croppingLyer_ = false;
  std::shared_ptr<KPBaseCropView> toolView_;
  std::shared_ptr<KPCropToolbar> toolbar_;
  std::shared_ptr<KPMetalImage> rotatedLayer_;
  std::shared_ptr<KPImageStraightner> straighter_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  std::shared_ptr<KPAngleSelector> angleSelector_;
  std::shared_ptr<plat::ui::Button> cropToMaskButton_;
  std::shared_ptr<plat::ui::Label> cropToMaskLabel_;
};
