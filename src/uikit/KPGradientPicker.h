#pragma once

// The two-colour gradient picker: a page that makes a plain-colour or
// two-colour gradient background of a chosen output size. A strip of four
// types (Solid Color, H Gradient, V Gradient, R Gradient), two colour buttons,
// a live preview shaped like the output and an embedded rainbow panel that
// edits the selected colour. The container picks the output size by aspect
// preset or by explicit pixels and asks for the finished image with getImage.
//
// The type, the preset and both colours persist in "gradientInfo" at the root
// of the data folder, a property list of eleven integers that the colour
// page of the image sources reads and writes too; it is outside input, so a
// type outside 0..3 reads as Solid Color, values that are not integers are
// ignored, colours are cut to their low byte, and an unreadable file is
// rewritten from the current values. The explicit size and the selected
// colour are not stored. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZColorPickerInternalDelegate.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class oZGradientView;
class oZRainbowColorViewController;

class KPGradientPicker : public plat::ui::ViewController,
                         public oZColorPickerInternalDelegate,
                         public plat::ui::CollectionViewDataSource,
                         public plat::ui::CollectionViewDelegateFlowLayout,
                         public oZAutorotateHandler {
 public:
  static constexpr const char* kFileName = "gradientInfo";
  static constexpr double kResizeDuration = 0.2;
  static constexpr double kOrientationDuration = 0.3;
  static constexpr int kTypeCount = 4;

  ~KPGradientPicker() override;

  // What the container calls.
  // Drops the explicit size, takes the preset, resizes the preview and saves.
  void selectAspect(int index);
  // An explicit output size in pixels; not saved. A side of 0 or less (or
  // not a number) is refused with a log line.
  void selectDimensions(plat::Size size);
  plat::Size getDimensions() const;
  plat::Size getDimensionsFromAspect() const;
  // Saves, then draws the preview's content at getDimensions at scale 1.
  plat::graphics::Image getImage();
  // Reloads the saved state and selects the saved type in the strip.
  void resetAll();

  // The interface file's actions.
  void color1Selected();
  void color2Selected();
  void gradientTypeChanged();

  void colorChanging(const oZRGBAColor& color) override;
  void colorChanged(const oZRGBAColor& color) override;
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

  // State and outlets.
  const std::shared_ptr<oZGradientView>& getPreviewPanel() const { return previewView_; }
  const std::shared_ptr<oZRainbowColorViewController>& rainbowViewController() const {
    return mRainbowViewController_;
  }
  const std::shared_ptr<plat::ui::Button>& pickedColorView1() const { return pickedColorView1_; }
  const std::shared_ptr<plat::ui::Button>& pickedColorView2() const { return pickedColorView2_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  bool isColor1Selected() const { return mIsColor1Selected_; }
  const oZRGBAColor& color1() const { return mColor1_; }
  const oZRGBAColor& color2() const { return mColor2_; }
  int currentAspectIndex() const { return mCurrentAspectIndex_; }
  int currentGradientType() const { return mCurrentGradientType_; }
  bool useDimensions() const { return mUseDimensions_; }
  plat::Size displayMaxSize() const { return mDisplayMaxSize_; }

 protected:
  KPGradientPicker() = default;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewDidLayoutSubviews();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void setupPreviewSizeForCurrentAspect();
  void setup2ColorButtons();
  void selectType(int type);
  void applyColor(const oZRGBAColor& color);
  void serialize() const;
  // False when the file cannot be read as a dictionary.
  bool deserialize();
  void selectSavedType();

  std::shared_ptr<oZRainbowColorViewController> mRainbowViewController_;
  bool mIsColor1Selected_ = true;
  oZRGBAColor mColor1_{{0, 200, 255, 255}};
  oZRGBAColor mColor2_{{0, 0, 100, 255}};
  int mCurrentAspectIndex_ = 2;
  plat::Size mDisplayMaxSize_;
  bool mAspectSelected_ = false;
  std::vector<std::string> mIconNames_;
  std::vector<std::string> mToolNames_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout_;
  int64_t mCurrentOrientation_ = 1;
  int mCurrentGradientType_ = 0;
  bool mUseDimensions_ = false;
  plat::Size mDimensions_;
  std::shared_ptr<plat::ui::View> rainboutView_;
  std::shared_ptr<plat::ui::Button> pickedColorView1_;
  std::shared_ptr<plat::ui::Button> pickedColorView2_;
  std::shared_ptr<oZGradientView> previewView_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
};
