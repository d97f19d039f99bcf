#pragma once

// The rainbow panel of the classic pickers: a field of hues across and
// lightness down ("rainbow", flush with the panel's left edge, with the grey
// "rainbowGray" under it), a saturation bar below it and a strip of 105
// colour swatches. A touch in the field picks the colour under the finger; the
// saturation bar mixes it towards its grey; a swatch sets a colour at once.
// The owner hears "changing" on every touch-down and move in the field or on
// the bar, "changed" when such a touch lifts and when a swatch is tapped.
//
// Two colours are kept: currentColor, the full-saturation colour under the
// cross-hair, and tempColor, the reported one with the saturation applied.
// The arithmetic runs in single precision and truncates, as the field image's
// rows were made for (tools/make-rainbow-fields): row r holds HSL lightness
// 255 * (1 - r / height). While the field or the bar has no size, a touch on
// it changes nothing. Main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/graphics/Color.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPLayoutSubviewNotifierDelegate.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZColorPickerInternalDelegate.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
class ImageView;
class Label;
}  // namespace plat::ui

class KPTouchObserver;

class oZRainbowColorViewController : public plat::ui::ViewController,
                                     public KPTouchObserverDelegate,
                                     public plat::ui::CollectionViewDataSource,
                                     public plat::ui::CollectionViewDelegateFlowLayout,
                                     public KPLayoutSubviewNotifierDelegate {
 public:
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kShowHeight = 200;
  static constexpr size_t kSwatchCount = 105;
  static constexpr int kExactDistance = 5;

  ~oZRainbowColorViewController() override;

  // Outlets and parts.
  const std::shared_ptr<plat::ui::ImageView>& rainbowView() const { return rainbowView_; }
  const std::shared_ptr<plat::ui::Label>& saturationLabel() const { return saturationLabel_; }
  const std::shared_ptr<plat::ui::ImageView>& sliderBackground() const { return sliderBackground_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::ImageView>& crossHairView() const { return crossHairView_; }
  const std::shared_ptr<plat::ui::ImageView>& grayRainbowImageview() const { return grayRainbowImageview_; }
  const std::shared_ptr<plat::ui::ImageView>& sliderThumbView() const { return mSliderThumbView_; }
  const std::vector<plat::graphics::Color>& colors() const { return mColors_; }

  const oZRGBAColor& currentColor() const { return currentColor_; }
  const oZRGBAColor& tempColor() const { return tempColor_; }
  float sliderValue() const { return mSliderValue_; }
  bool hideWhenTouchedOutside() const { return mHideWhenTouchedOutside_; }
  void setHideWhenTouchedOutside(bool hide) { mHideWhenTouchedOutside_ = hide; }
  std::shared_ptr<oZColorPickerInternalDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZColorPickerInternalDelegate>& delegate) { delegate_ = delegate; }

  // Moves the cross-hair and the saturation bar to the colour and brings the
  // nearest swatch into view (selected when it matches); reports nothing.
  void setCurrentColor(const oZRGBAColor& color);
  // As a bottom panel of its own, inset by 5, in the top-most screen.
  void showAbove(int above);
  // Owners remove the view themselves.
  void hide() {}

  // Points are in the panel's view.
  oZRGBAColor computeColorAtPoint(plat::Point point) const;
  oZRGBAColor computeOrigColorAtPoint(plat::Point point) const;
  plat::Point computePointFromColor(const oZRGBAColor& color) const;
  // The first swatch whose squared distance is below 5 (exact), else the
  // nearest; 0 and not exact when there are none.
  size_t nearestColorIndex(const oZRGBAColor& color, bool& isExact) const;
  // The interface's action: takes the colour under the cross-hair and reports it.
  void sliderValueChanged();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  void touchedOutside(KPTouchObserver& observer) override;
  void layoutSubviews(KPLayoutSubviewNotifierView& view) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView&, plat::ui::CollectionViewLayout&, int64_t section) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  oZRainbowColorViewController();

  void loadView() override;
  void viewDidLoad() override;

 private:
  void buildColors();
  void updateLayout();
  void setColorInternal(const oZRGBAColor& color);
  void resetSaturationSliderForColor(const oZRGBAColor& color);
  void placeSliderThumb();
  void processRainbowForTouchPoint(plat::Point point);
  void sliderValueChanging();
  void updateSliderImage();
  oZRGBAColor saturated(const oZRGBAColor& color) const;
  static oZRGBAColor colorOfImageAt(const oZImage& image, plat::Point point, plat::Rect field);
  bool fieldHasSize() const;
  bool barHasSize() const;

  std::shared_ptr<plat::ui::ImageView> rainbowView_;
  std::shared_ptr<plat::ui::Label> saturationLabel_;
  std::shared_ptr<plat::ui::ImageView> sliderBackground_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::ImageView> crossHairView_;
  std::shared_ptr<plat::ui::ImageView> grayRainbowImageview_;
  std::shared_ptr<plat::ui::ImageView> mSliderThumbView_;
  std::shared_ptr<oZImage> image_;
  std::shared_ptr<oZImage> origImage_;
  bool mIsTouchingRainbow_ = false;
  bool mIsTouchingSlider_ = false;
  oZRGBAColor tempColor_;
  oZImage satSliderImage_;
  float mSliderValue_ = 0;
  bool mHideWhenTouchedOutside_ = true;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout_;
  std::vector<plat::graphics::Color> mColors_;
  std::shared_ptr<KPTouchObserver> mTouchObserver_;
  oZRGBAColor currentColor_;
  std::weak_ptr<oZColorPickerInternalDelegate> delegate_;
};
