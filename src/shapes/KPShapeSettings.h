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

#include "features/KPItemStyleSettings.h"

class KPShapeData;

class KPShapeSettings : public KPItemStyleSettings {
 public:
  enum Category : int64_t { kShapes = 0, kWidthColor, kOpacity, kShadow };
  static constexpr int64_t kShapeCount = 61;
  // Tall enough for 40-point previews over the captions.
  static constexpr double kGridHeight = 59;
  static constexpr int kVisibleCells = 6;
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
  void changeOrientationTo(int64_t orientation) override;

  // --- button actions
  void color();

  // --- controls and state
  const std::shared_ptr<plat::ui::CollectionView>& shapeCollectionView() const {
    return shapeCollectionView_;
  }
  const std::shared_ptr<oZSlider>& opacitySlider() const { return opacitySlider_; }
  std::vector<std::shared_ptr<plat::ui::View>> allControls() const override;
  const std::vector<std::shared_ptr<KPShapeData>>& params() const { return mParams; }
  int64_t currentShape() const { return mCurrentShape; }

 protected:
  KPShapeSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getParamsLayout();

  void takePickedColor(const oZRGBAColor& color, bool final) override;
  // The shape grid: cell i is tool ID i.
  const std::shared_ptr<plat::ui::CollectionView>& itemGrid() const override { return shapeCollectionView_; }
  int64_t gridItemCount() const override { return static_cast<int64_t>(mParams.size()); }
  void fillGridCell(plat::ui::CollectionViewCell& cell, int64_t item) override;
  void gridItemSelected(int64_t item) override;

 private:
  void showCategoryControls(int64_t category);
  void selectCurrentCell(bool centred);

  std::vector<std::shared_ptr<KPShapeData>> mParams;
  int64_t mCurrentShape = 0;

  std::shared_ptr<plat::ui::CollectionView> shapeCollectionView_;
  std::shared_ptr<oZSlider> opacitySlider_;
};
