#pragma once

// The Shapes feature's settings panel: four categories ("Shapes",
// "Width / Color", "Opacity", "Shadow") whose controls share the row under
// the category strip. "Shapes" shows a grid of the 61 shape kinds (cell i is
// tool ID i, captioned "SH<i+1>"); the others show the stroke width
// (1 + 100 x slider points), the stroke or shadow colour, the opacity and
// the shadow opacity, with the shadow's offsets and blur in the sub-panel
// KPTextExtension over the shape keys. The panel writes only the store's
// shape group and tells its host: toolSettingsParamsChanging while a value
// moves, toolSettingsParamsChanged when it is final. The host hands the
// change to the shape tool view, which reads the store, and asks the panel
// to syncControls when the view chose a shape of another kind.
//
// Letting the panel go resets the store's shape group. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "features/KPToolSettingsExtendedBase.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
}  // namespace plat::ui
class KPShapeData;
class oZSlider;

class KPShapeSettings : public KPToolSettingsExtendedBase,
                        public oZAutorotateHandler,
                        public KPColorPickerDelegate {
 public:
  enum Category : int64_t { kShapes = 0, kWidthColor, kOpacity, kShadow };
  static constexpr int64_t kShapeCount = 61;
  // Tall enough for 40-point previews over the captions.
  static constexpr double kGridHeight = 59;
  static constexpr int kVisibleCells = 6;
  static constexpr double kPickerFade = 0.2;
  static constexpr double kTurnDuration = 0.3;
  // Stroke width in points per unit of the width slider, and its least.
  static constexpr double kWidthScale = 100;
  static constexpr double kLeastWidth = 1;

  ~KPShapeSettings() override;

  // The grid's sample objects, index = tool ID.
  static std::vector<std::shared_ptr<KPShapeData>> makeGridShapes();
  // "SH1" for index 0.
  static std::string cellCaption(int64_t index);

  // --- panel hooks
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void syncControls() override;
  void updateSlider() override;
  void updateSettings() override;
  void willUpdateSettings() override;
  void settingWillHideWithApply(bool apply) override;
  void changeOrientationTo(int64_t orientation) override;

  // The slider that moves is the one whose key a change writes.
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;

  // --- button actions
  void color();
  void shadowSettings();

  // --- colour picker
  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  // --- the category strip (the base's) and the shape grid
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  // --- controls and state
  const std::shared_ptr<plat::ui::CollectionView>& shapeCollectionView() const {
    return shapeCollectionView_;
  }
  const std::shared_ptr<plat::ui::Button>& colorButton() const { return colorButton_; }
  const std::shared_ptr<plat::ui::Button>& settingsButton() const { return settingsButton_; }
  const std::shared_ptr<oZSlider>& opacitySlider() const { return opacitySlider_; }
  const std::shared_ptr<oZSlider>& shadowOpacitySlider() const { return shadowOpacitySlider_; }
  const std::shared_ptr<plat::ui::Label>& opacityLabel() const { return opacityLabel_; }
  // Every control of the row, in one list.
  std::vector<std::shared_ptr<plat::ui::View>> allControls() const;
  const std::vector<std::shared_ptr<KPShapeData>>& params() const { return mParams; }
  int64_t currentShape() const { return mCurrentShape; }
  int64_t currentOrientation() const { return mCurrentOrientation; }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }

 protected:
  KPShapeSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getParamsLayout();

 private:
  void showCategoryControls(int64_t category);
  void showButtonColor(const plat::graphics::Color& color);
  void takePickedColor(const oZRGBAColor& color, bool final);
  void selectCurrentCell(bool centred);
  std::shared_ptr<KPShapeSettings> self();

  std::vector<std::shared_ptr<KPShapeData>> mParams;
  int64_t mCurrentShape = 0;
  KPColorPickerHolder mColorPicker;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mShapeFlowLayout;
  bool mLoaded = false;
  // The slider of the running drag; null between drags.
  const oZSlider* mMovingSlider = nullptr;

  std::shared_ptr<plat::ui::CollectionView> shapeCollectionView_;
  std::shared_ptr<plat::ui::Button> colorButton_;
  std::shared_ptr<plat::ui::Button> settingsButton_;
  std::shared_ptr<oZSlider> opacitySlider_;
  std::shared_ptr<oZSlider> shadowOpacitySlider_;
  std::shared_ptr<plat::ui::Label> opacityLabel_;
};
