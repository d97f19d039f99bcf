#pragma once

// The selection brush's bottom bar in both interfaces: a category strip
// (brush size, smoothness; in the Kova interface first the mode), one slider,
// in the Kova interface an "Erase"/"Restore" mode strip, its own cancel and
// apply and a pull-down to cancel, and a live brush preview while the slider
// is dragged.
//
// The size slider maps (size - 5) / 150 and back (5 to 155 points). During a
// drag only the selection settings change; at release the selection view
// rebuilds its brush once.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSliderDelegate.h"

namespace plat {
class Timer;
}
namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPSelectionBottomBarDelegate;
class KPSelectionBrushTarget;
class KPSlideDownBar;
class oZBrushSizeDisplayView;
class oZSlider;

class KPSelectionBottomBar : public plat::ui::ViewController,
                             public oZSliderDelegate,
                             public plat::ui::CollectionViewDataSource,
                             public plat::ui::CollectionViewDelegate {
 public:
  static constexpr double kMinimumSize = 5;
  static constexpr double kSizeRange = 150;
  static constexpr double kPreviewSide = 200;
  static constexpr double kPhonePreviewLift = 90;
  static constexpr double kObserveInterval = 0.1;
  static constexpr double kPreviewFade = 0.2;

  void accept();
  void cancel();
  void settingsMightSlideDown() {}
  void updateSlider();
  void updateSettingsContinous(bool continuous);
  void showBrushSizeDisplayView();
  void hideBrushSizeDisplayView();
  void observeMovement();
  void selectCategory(int64_t index);
  void selectMode(int64_t index);

  const std::vector<std::string>& settingNames() const { return mSettingNames; }
  std::shared_ptr<KPSelectionBottomBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSelectionBottomBarDelegate>& delegate) { delegate_ = delegate; }
  void setSelectionView(const std::shared_ptr<KPSelectionBrushTarget>& view) { selectionView_ = view; }
  std::shared_ptr<oZSlider> sliderView() const { return sliderView_.lock(); }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
  std::shared_ptr<plat::ui::CollectionView> brushModeCollectionView() const {
    return brushModeCollectionView_.lock();
  }
  const std::shared_ptr<oZBrushSizeDisplayView>& brushSizeDisplayView() const {
    return mBrushSizeDisplayView;
  }
  const std::shared_ptr<KPSlideDownBar>& slideBar() const { return slideBar_; }

  // oZSliderDelegate
  void sliderValueWillChange(oZSlider&) override;
  void sliderValueChanging(oZSlider&, float value) override;
  void sliderValueChanged(oZSlider&, float value) override;
  // Collection views
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPSelectionBottomBar() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewWillLayoutSubviews();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> makeLayout(plat::Size itemSize);
  // 0 for the size, 1 for the smoothness, -1 for the mode.
  int64_t sliderCategory() const;
  bool isModeStrip(const plat::ui::CollectionView& view) const;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayoutMaskMode;
  int64_t mCurrentOrientation = 0;
  std::vector<std::string> mSettingNames;
  int64_t mCurrentCatagory = 0;
  bool kova_ = false;
  std::shared_ptr<oZBrushSizeDisplayView> mBrushSizeDisplayView;
  std::shared_ptr<plat::Timer> mObserveMovementTimer;
  plat::Rect mOriginalRect;
  std::weak_ptr<KPSelectionBrushTarget> selectionView_;
  std::weak_ptr<KPSelectionBottomBarDelegate> delegate_;
  std::weak_ptr<oZSlider> sliderView_;
  std::weak_ptr<plat::ui::CollectionView> collectionView_;
  std::weak_ptr<plat::ui::CollectionView> brushModeCollectionView_;
  std::shared_ptr<KPSlideDownBar> slideBar_;
};
