/*
 * Builds a row of style controls and routes their events. The make helpers place controls by the
 * measures that row() takes from the main slider; wireButton, sliderDelegate, setUpGrid and
 * followOrientation then tie the controls and the app data to this panel. Those four use
 * shared_from_this(), so a shared_ptr must own the panel before they run, which rules out a
 * constructor. Slider events go on to the base class with the moving slider noted, and
 * collection-view calls are answered here for the row's grid and by the base for other views.
 */
#include "features/KPItemStyleSettings.h"

#include <algorithm>
#include <string>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

KPItemStyleSettings::~KPItemStyleSettings() {
  // Passes the raw pointer because shared_from_this() no longer works once the last owner has
  // gone.
  if (const auto app = oZAppData::getAppData()) app->unregisterAutorotateObject(this);
}

// ---- Building

KPItemStyleSettings::Row KPItemStyleSettings::row() {
  // For a panel 375 wide and a slider at y 50 with height 44, midY is 72, so buttonY is 72 - 15 =
  // 57, right is 375 - 10 - 56 = 309 and sliderX is 10 + 84 = 94.
  const double width = view()->bounds().size.width;
  const Rect frame = sliderView()->frame();
  return {.width = width,
          .frame = frame,
          .buttonY = frame.midY() - kButtonHeight / 2,
          .right = width - kEdge - kButtonWidth,
          .sliderX = kEdge + kLabelWidth};
}

std::shared_ptr<ui::Button> KPItemStyleSettings::makeRowButton(const char* title, double x, const Row& row,
                                                               uint32_t resizing, const char* identifier) {
  auto made =
      ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{x, row.buttonY, kButtonWidth, kButtonHeight});
  made->setAutoresizingMask(resizing);
  // The title is a key for L(), while the identifier is set as given and so does not change with
  // the language.
  made->setTitleForState(std::string(L(title)), ui::ControlStateNormal);
  made->setTitleFont(plat::graphics::Font::systemFont(12));
  made->setAccessibilityIdentifier(identifier);
  return made;
}

std::shared_ptr<oZSlider> KPItemStyleSettings::makeRowSlider(const Rect& frame) {
  auto slider = ui::View::make<oZSlider>(frame);
  slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  return slider;
}

std::shared_ptr<ui::Label> KPItemStyleSettings::makeRowLabel(const Row& row) {
  // The label runs from x 10 to 10 + 84 - 6 = 88, which leaves kGap free before a slider placed at
  // Row::sliderX, 94. A longer text shrinks to fit instead of running under the slider.
  auto label =
      ui::View::make<ui::Label>(Rect{kEdge, row.frame.origin.y, kLabelWidth - kGap, row.frame.size.height});
  label->setTextColor(Color::white(0.85));
  label->setFont(plat::graphics::Font::systemFont(13));
  label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPItemStyleSettings::makeGridLayout(double height,
                                                                                  int visibleCells) {
  // This gives only a first cell size, from the top controller's width or, without one, the
  // panel's; viewWillLayoutSubviews replaces it. Five cells on a screen 375 wide are 75 each.
  // visibleCells is a divisor here and there, so it must not be 0.
  const auto top = oZUtility::topMostController();
  const double screenWidth = top ? top->view()->bounds().size.width : view()->bounds().size.width;
  mGridLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mGridLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mGridLayout->setMinimumLineSpacing(1);
  mGridLayout->setMinimumInteritemSpacing(1);
  mGridLayout->setSectionInset({0, 1, 0, 1});
  mGridLayout->setItemSize({screenWidth / visibleCells, height});
  mVisibleCells = visibleCells;
  return mGridLayout;
}

void KPItemStyleSettings::viewWillLayoutSubviews() {
  KPToolSettingsExtendedBase::viewWillLayoutSubviews();
  const auto& grid = itemGrid();
  // A layout pass can come before the subclass has made its grid or its layout; there is nothing
  // to size then.
  if (!mGridLayout || !grid) return;
  mGridLayout->setItemSize({view()->bounds().size.width / mVisibleCells, grid->bounds().size.height});
  mGridLayout->invalidateLayout();
}

void KPItemStyleSettings::frameRowButton(ui::Button& button) {
  button.setBorderWidth(1);
  button.setBorderColor(Color::white(0.3));
  button.setCornerRadius(3);
}

void KPItemStyleSettings::wireButton(const std::shared_ptr<ui::Button>& button,
                                     std::function<void()> action) {
  // The button stores this closure, so a strong pointer to the panel that owns the button would
  // keep both alive for good. The lock also holds the panel until `action` returns, so `action`
  // may itself use a plain `this`.
  const std::weak_ptr weakSelf(shared_from_this());
  button->addTargetActionForControlEvents(
      this,
      [weakSelf, action = std::move(action)](ui::Control&) {
        if (const auto panel = weakSelf.lock()) action();
      },
      ui::ControlEventTouchUpInside);
}

std::shared_ptr<oZSliderDelegate> KPItemStyleSettings::sliderDelegate() {
  // The aliasing constructor shares the panel's ownership while pointing at its oZSliderDelegate
  // base. A separate shared_ptr made from `this` would delete the panel a second time. setUpGrid,
  // followOrientation and openPicker do the same for their interfaces.
  return {shared_from_this(), static_cast<oZSliderDelegate*>(this)};
}

void KPItemStyleSettings::setUpGrid(ui::CollectionView& grid,
                                    std::function<std::shared_ptr<ui::CollectionViewCell>()> makeCell,
                                    const std::string& reuseIdentifier) {
  const auto me = shared_from_this();
  grid.setBackgroundColor(Color::clear());
  grid.setShowsHorizontalScrollIndicator(false);
  grid.registerCellFactoryForReuseIdentifier(std::move(makeCell), reuseIdentifier);
  grid.setDataSource(
      std::shared_ptr<ui::CollectionViewDataSource>(me, static_cast<ui::CollectionViewDataSource*>(this)));
  grid.setDelegate(
      std::shared_ptr<ui::CollectionViewDelegate>(me, static_cast<ui::CollectionViewDelegate*>(this)));
  // Kept because the cell hook must dequeue with the very identifier the factory was registered
  // under.
  mGridReuseIdentifier = reuseIdentifier;
}

void KPItemStyleSettings::followOrientation() {
  oZAppData::getAppData()->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(shared_from_this(), static_cast<oZAutorotateHandler*>(this)));
}

// ---- Showing

void KPItemStyleSettings::showOnly(const std::vector<std::shared_ptr<ui::View>>& shown) const {
  // Controls are matched by pointer, so an entry of `shown` that allControls() does not list is
  // left untouched, and an empty `shown` hides the whole row.
  for (const auto& control : allControls())
    control->setAlpha(std::find(shown.begin(), shown.end(), control) != shown.end() ? 1 : 0);
}

void KPItemStyleSettings::showButtonColor(const Color& color) {
  showColorOnButton(*colorButton_, color);
}

void KPItemStyleSettings::shadowSettings() {
  extendedSettingsShowing() ? hideExtendedSettings() : showIfSettings();
}

void KPItemStyleSettings::willUpdateSettings() {
  hideExtendedSettings();
}

// ---- Sliders

void KPItemStyleSettings::sliderValueWillChange(oZSlider& slider) {
  // Noted before the base runs, so that an updateSettings reached from the base call already finds
  // the slider.
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueWillChange(slider);
}

void KPItemStyleSettings::sliderValueChanging(oZSlider& slider, float value) {
  // Set again on each event, so a change that arrives without a preceding will-change still names
  // its slider.
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueChanging(slider, value);
}

void KPItemStyleSettings::sliderValueChanged(oZSlider& slider, float value) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueChanged(slider, value);
  // Cleared only after the base returns; any earlier and the last write of the drag would find no
  // moving slider.
  mMovingSlider = nullptr;
}

void KPItemStyleSettings::sliderCancelled(oZSlider& slider) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderCancelled(slider);
  mMovingSlider = nullptr;
}

// ---- Colours

void KPItemStyleSettings::openPicker(const oZRGBAColor& start) {
  openColorPicker(
      std::shared_ptr<KPColorPickerDelegate>(shared_from_this(), static_cast<KPColorPickerDelegate*>(this)),
      static_cast<int>(view()->frame().size.height), start);
}

void KPItemStyleSettings::settingWillHideWithApply(bool apply) {
  KPToolSettingsExtendedBase::settingWillHideWithApply(apply);
  // Runs whether the panel is applied or cancelled, so an open picker does not stay on screen
  // after its panel. Its view comes off before closeColorPicker is called.
  if (const auto picker = colorPicker()) {
    picker->view()->removeFromSuperview();
    closeColorPicker(0);
  }
}

// ---- The grid

int64_t KPItemStyleSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  // Views are told apart by address. While itemGrid() is null no view matches, so the base answers
  // each call.
  if (&view != itemGrid().get())
    return KPToolSettingsExtendedBase::collectionViewNumberOfItemsInSection(view, section);
  return gridItemCount();
}

std::shared_ptr<ui::CollectionViewCell> KPItemStyleSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (&view != itemGrid().get())
    return KPToolSettingsExtendedBase::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(mGridReuseIdentifier, indexPath);
  // An index outside the grid's items returns the cell unfilled, so fillGridCell can rely on 0 <=
  // item < gridItemCount().
  if (cell && indexPath.item >= 0 && indexPath.item < gridItemCount()) fillGridCell(*cell, indexPath.item);
  return cell;
}

void KPItemStyleSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& indexPath) {
  if (&view != itemGrid().get()) {
    KPToolSettingsExtendedBase::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  // The same range holds for gridItemSelected: a tap on an index that no longer exists is dropped.
  if (indexPath.item < 0 || indexPath.item >= gridItemCount()) return;
  gridItemSelected(indexPath.item);
}
