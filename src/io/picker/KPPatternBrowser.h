#pragma once

// The picker's Colors source: a new layer image without a photo, a plain
// colour or a two-colour gradient (horizontal, vertical, radial) at an
// output size chosen on a grid of 31 presets (11 ratios at the largest GPU
// side, 20 pixel sizes) or typed in. The type strip and the two colour
// buttons sit in a blurred bottom panel; a colour button opens the rainbow
// panel. A second tap on the chosen swatch (or a size button) opens the
// custom-size entry: the keys typed into two hidden fields show on the width
// and height buttons, sides are held between 1 and the largest GPU side,
// and the swatch follows the typed ratio.
//
// The type, the preset and the colours persist in "gradientInfo" (shared
// with the gradient picker); a stored preset or type out of range falls
// back to its default. The image is painted opaque whatever the stored
// alpha bytes; fractional sides round down. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZColorFunctions.h"
#include "io/picker/KPPhotoSourceViewController.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "transform/KPAspectInfo.h"
#include "uikit/oZColorPickerInternalDelegate.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
class TapGestureRecognizer;
class TextField;
class VisualEffectView;
}  // namespace plat::ui
class oZRainbowColorViewController;

class KPPatternBrowser : public KPPhotoSourceViewController,
                         public plat::ui::CollectionViewDataSource,
                         public plat::ui::CollectionViewDelegate,
                         public oZColorPickerInternalDelegate,
                         public plat::ui::TextFieldDelegate {
 public:
  static constexpr int kPresetCount = 31;
  static constexpr int kTypeCount = 4;
  static constexpr double kMinimumInteritemSpacing = 5;
  static constexpr double kColorButtonSide = 30;
  static constexpr double kStripTop = 7;
  static constexpr double kStripHeight = 46;
  static constexpr double kCustomSizeFade = 0.3;
  static constexpr double kButtonMoveDuration = 0.2;
  static constexpr double kTouchesBackDelay = 0.3;

  // The continued-fraction ratio of x within 1 % of x (0.8 is 4 : 5).
  static KPAspectInfo convertDecimalToFraction(float x);

  // Picker source.
  void sourceSelected() override;
  std::optional<plat::graphics::Image> getImageAndCropRect(plat::Rect& cropRect) override;
  std::optional<KPNumberPair> getFixedSize() override;

  std::optional<plat::graphics::Image> getImage();
  plat::Size getDimensions() const;
  plat::Size getDimensionsFromAspect() const;
  void serialize() const;
  void deserialize();
  void updateUI();
  void installColorButtonsAnimated(bool animated);
  void updatePreviewFlowLayoutForSize(plat::Size size);
  void updateGradFlowLayoutForSize(plat::Size size);
  void showColorPicker(int index);
  void showCustomSizePicker();
  void startCustomSize();
  void computeHeightAndWidthForNewWidth(int width);
  void computeHeightAndWidthForNewHeight(int height);
  void correctAndUpdateNewSize();
  void hideKeyboard();
  void changeAspectLockButtonImage();

  // Events.
  void color1Selected();
  void color2Selected();
  void widthDidChange();
  void heightDidChange();
  void tap();
  void editWidth();
  void editHeight();
  void aspectLockUnlock();

  void colorChanging(const oZRGBAColor& color) override;
  void colorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerTouchedOutside() const override { return true; }
  void colorPickerTouchedOutside() override;
  bool textFieldShouldBeginEditing(plat::ui::TextField&) override { return useCustomSize_; }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& collectionView,
                                               int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewWillDisplayCellForItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                                       plat::ui::CollectionViewCell& cell,
                                                       const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

  // State and parts.
  bool aspectLocked() const { return aspectLocked_; }
  bool useCustomSize() const { return useCustomSize_; }
  bool somethingSelected() const { return somethingSelected_; }
  int currentColorIndex() const { return currentColorIndex_; }
  int currentGradientType() const { return mCurrentGradientType; }
  int currentAspectIndex() const { return mCurrentAspectIndex; }
  const oZRGBAColor& color1() const { return mColor1; }
  const oZRGBAColor& color2() const { return mColor2; }
  plat::Size editedSize() const { return mEditedSize; }
  const std::vector<KPAspectInfo>& ratios() const { return mRatios; }
  const std::shared_ptr<oZRainbowColorViewController>& rainbowViewController() const {
    return mRainbowViewController;
  }
  const std::shared_ptr<plat::ui::CollectionView>& previewCollectionView() const {
    return previewCollectionView_;
  }
  const std::shared_ptr<plat::ui::CollectionView>& gradientCollectionView() const {
    return gradientCollectionView_;
  }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& previewFlowLayout() const {
    return mPreviewFlowLayout;
  }
  const std::shared_ptr<plat::ui::Button>& color1Button() const { return color1Button_; }
  const std::shared_ptr<plat::ui::Button>& color2Button() const { return color2Button_; }
  const std::shared_ptr<plat::ui::View>& panelView() const { return panelView_; }
  const std::shared_ptr<plat::ui::View>& buttonContainerView() const { return buttonContainerView_; }
  const std::shared_ptr<plat::ui::View>& backgroundView() const { return mBackgroundView; }
  const std::shared_ptr<plat::ui::Button>& widthButton() const { return widthButton_; }
  const std::shared_ptr<plat::ui::Button>& heightButton() const { return heightButton_; }
  const std::shared_ptr<plat::ui::Button>& aspectLockButton() const { return aspectLockButton_; }
  const std::shared_ptr<plat::ui::TextField>& textFieldWidth() const { return textFieldWidth_; }
  const std::shared_ptr<plat::ui::TextField>& textFieldHeight() const { return textFieldHeight_; }

 protected:
  KPPatternBrowser() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

 private:
  std::shared_ptr<KPPatternBrowser> self();
  void viewDidLayoutSubviews();
  void loadCustomSizePanel();
  void wireControls();
  void setupCollectionViews();
  static std::vector<KPAspectInfo> makeRatios();
  void selectGradientType(int type);
  void selectPreset(int row);
  void highlightColorButton(int index);
  void setSizeButtonTitles();
  void restoreCurrentSwatch();
  void showRatioOnCurrentSwatch();
  void fillCell(plat::ui::CollectionViewCell& cell, int64_t row);
  void leaveCustomSize();
  // v from a field's text as the keys left it: at least 1; past the largest
  // side while unlocked, the last key starts a new number.
  int typedValue(plat::ui::TextField& field);

  std::shared_ptr<oZRainbowColorViewController> mRainbowViewController;
  double mExpectedCellSize = 240;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mPreviewFlowLayout;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mGradFlowLayout;
  std::vector<KPAspectInfo> mRatios;
  std::vector<std::string> mGradIcons;
  int mCurrentGradientType = 0;
  oZRGBAColor mColor1{{102, 221, 255, 255}};
  oZRGBAColor mColor2{{171, 110, 254, 255}};
  int mCurrentAspectIndex = 0;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  plat::Size mEditedSize;
  std::shared_ptr<plat::ui::View> mBackgroundView;
  std::shared_ptr<plat::ui::TapGestureRecognizer> mTapGestureRecognizer;

  bool aspectLocked_ = false;
  bool useCustomSize_ = false;
  bool somethingSelected_ = false;
  int currentColorIndex_ = 0;
  std::shared_ptr<plat::ui::CollectionView> gradientCollectionView_;
  std::shared_ptr<plat::ui::Button> color1Button_;
  std::shared_ptr<plat::ui::Button> color2Button_;
  plat::graphics::Color sizeButtonDefaultColor_ = plat::graphics::Color::black(0.5);
  std::shared_ptr<plat::ui::CollectionView> previewCollectionView_;
  std::shared_ptr<plat::ui::View> panelView_;
  std::shared_ptr<plat::ui::View> buttonContainerView_;
  std::shared_ptr<plat::ui::Button> widthButton_;
  std::shared_ptr<plat::ui::Button> heightButton_;
  std::shared_ptr<plat::ui::Button> aspectLockButton_;
  std::shared_ptr<plat::ui::TextField> textFieldWidth_;
  std::shared_ptr<plat::ui::TextField> textFieldHeight_;
  std::shared_ptr<plat::ui::Label> widthLabel_;
  std::shared_ptr<plat::ui::Label> heightLabel_;
};
