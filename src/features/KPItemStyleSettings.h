#pragma once

// What the shape and the text settings panels share: categories whose
// controls share the one row under the category strip (a category shows its
// controls at alpha 1 and hides the others at alpha 0), a colour button
// with its picker, an "Offset" button that opens the shadow sub-panel, a
// shadow opacity slider with its label, and a grid of cells in the row
// served through the panel's collection-view hooks.
//
// A slider event writes the key of the slider that moved and no other: the
// panel remembers the moving slider from its first event to its last, so
// that updateSettings can ask movingSlider(). The subclasses build their
// row with the helpers here, say which controls a category shows, what a
// picked colour writes, and serve their grid. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "features/KPToolSettingsExtendedBase.h"
#include "uikit/KPColorPickerClient.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewCell;
class CollectionViewFlowLayout;
class Label;
}  // namespace plat::ui
class oZSlider;

class KPItemStyleSettings : public KPToolSettingsExtendedBase,
                            public oZAutorotateHandler,
                            public KPColorPickerClient {
 public:
  ~KPItemStyleSettings() override;

  void willUpdateSettings() override;
  void settingWillHideWithApply(bool apply) override;

  // The slider that moves is the one whose key a change writes.
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;

  // The "Offset" button: shows or hides the shadow sub-panel.
  void shadowSettings();

  // --- the category strip (the base's) and the row's grid
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  // --- controls and state
  const std::shared_ptr<plat::ui::Button>& colorButton() const { return colorButton_; }
  const std::shared_ptr<plat::ui::Button>& settingsButton() const { return settingsButton_; }
  const std::shared_ptr<oZSlider>& shadowOpacitySlider() const { return shadowOpacitySlider_; }
  const std::shared_ptr<plat::ui::Label>& opacityLabel() const { return opacityLabel_; }
  // Every control of the row, in one list.
  virtual std::vector<std::shared_ptr<plat::ui::View>> allControls() const = 0;
  int64_t currentOrientation() const { return mCurrentOrientation; }

 protected:
  // The row's measures.
  static constexpr double kButtonWidth = 56;
  static constexpr double kButtonHeight = 30;
  static constexpr double kEdge = 10;
  static constexpr double kGap = 6;
  static constexpr double kLabelWidth = 84;

  KPItemStyleSettings() = default;
  // Keeps the grid's cells a fixed fraction of the panel's width.
  void viewWillLayoutSubviews() override;

  // Where the row's controls go, from the main slider's frame.
  struct Row {
    double width = 0;    // the panel's
    plat::Rect frame;    // the main slider's, before it is moved
    double buttonY = 0;  // the top of a button centred on the row
    double right = 0;    // the x of the rightmost button
    double sliderX = 0;  // the x of a slider after the label
  };
  Row row();
  // A titled button of the row, at x.
  static std::shared_ptr<plat::ui::Button> makeRowButton(const char* title, double x, const Row& row,
                                                         uint32_t resizing, const char* identifier);
  // A slider of the row that stretches with the panel.
  static std::shared_ptr<oZSlider> makeRowSlider(const plat::Rect& frame);
  // The label before a slider, at the row's left edge.
  static std::shared_ptr<plat::ui::Label> makeRowLabel(const Row& row);
  // The grid's layout: `visibleCells` cells across the screen, `height` tall.
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> makeGridLayout(double height, int visibleCells);
  // A border of 1 point in the unchosen colour and round corners of 3.
  static void frameRowButton(plat::ui::Button& button);
  // Sends the button's taps to `action` while the panel lives.
  void wireButton(const std::shared_ptr<plat::ui::Button>& button, std::function<void()> action);
  // The panel as the sliders' delegate.
  std::shared_ptr<oZSliderDelegate> sliderDelegate();
  // Makes the panel the grid's data source and delegate, with its cells.
  void setUpGrid(plat::ui::CollectionView& grid,
                 std::function<std::shared_ptr<plat::ui::CollectionViewCell>()> makeCell,
                 const std::string& reuseIdentifier);
  // Registers the panel for orientation changes (unregistered when it goes).
  void followOrientation();

  // Shows the controls of `shown`, hides the rest of allControls().
  void showOnly(const std::vector<std::shared_ptr<plat::ui::View>>& shown) const;
  // The colour button in `color` (opaque), its title in the inverse colour.
  void showButtonColor(const plat::graphics::Color& color);
  // Opens the picker over the panel at `start`; ignored while one is open.
  void openPicker(const oZRGBAColor& start);
  const oZSlider* movingSlider() const { return mMovingSlider; }

  // The grid in the row and what it serves.
  virtual const std::shared_ptr<plat::ui::CollectionView>& itemGrid() const = 0;
  virtual int64_t gridItemCount() const = 0;
  virtual void fillGridCell(plat::ui::CollectionViewCell& cell, int64_t item) = 0;
  virtual void gridItemSelected(int64_t item) = 0;

  std::shared_ptr<plat::ui::Button> colorButton_;
  std::shared_ptr<plat::ui::Button> settingsButton_;
  std::shared_ptr<oZSlider> shadowOpacitySlider_;
  std::shared_ptr<plat::ui::Label> opacityLabel_;
  bool mLoaded = false;

 private:
  // The slider of the running drag; null between drags.
  const oZSlider* mMovingSlider = nullptr;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mGridLayout;
  int mVisibleCells = 1;
  std::string mGridReuseIdentifier;
};
