/*
 * Moves values both ways between the store's shape group and one row of controls. The category in
 * mCurrentCatagory decides which controls show and which value updateSlider loads into them, while
 * updateSettings, takePickedColor and gridItemSelected carry the user's changes back to the store.
 * The controls are made in loadView and set up in viewDidLoad, and updateSlider does nothing until
 * that set-up has raised mLoaded. The grid draws from mParams, whose index is both the cell number
 * and the tool ID written to the store.
 */
#include "shapes/KPShapeSettings.h"

#include <algorithm>
#include <cstdio>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "shapes/KPShapeArrowPainter.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeToolCell.h"
#include "shapes/KPShapeVectorPainter.h"
#include "text/KPTextExtension.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Forces the alpha byte to 255 whatever alpha the colour carries, so the picker starts from a
// fully opaque colour.
oZRGBAColor opaqueBytes(const Color& color) {
  oZRGBAColor bytes;
  oZRGBAFromColor(bytes, color);
  bytes.color[3] = 255;
  return bytes;
}

}  // namespace

// The reset is skipped when there is no app data any more, so a panel may be destroyed after it.
KPShapeSettings::~KPShapeSettings() {
  if (const auto app = oZAppData::getAppData()) app->featureSettings()->resetShape();
}

// The order is the contract: gridItemSelected stores a cell's index as the tool ID, so moving an
// entry would make its cell choose another shape. The first seven entries take the IDs 0 to 6 that
// they are given here.
std::vector<std::shared_ptr<KPShapeData>> KPShapeSettings::makeGridShapes() {
  std::vector<std::shared_ptr<KPShapeData>> shapes{
      KPShapeLinePainter::getDefaultParamsToolID(0),
      KPShapeArrowPainter::getDefaultParamsToolID(1),
      KPShapeCurvedArrowPainter::getDefaultParamsToolID(2),
      KPShapeRectPainter::getDefaultParamsToolIDIsSymmetric(3, true),
      KPShapeRectPainter::getDefaultParamsToolIDIsSymmetric(4, false),
      KPShapeRectPainter::getDefaultParamsToolIDIsSymmetric(5, true),
      KPShapeRectPainter::getDefaultParamsToolIDIsSymmetric(6, false),
  };
  // The bound is inclusive, so first and last figure IDs that are equal still give one entry. The
  // seven shapes above leave 54 figures to reach kShapeCount, which selectCurrentCell uses as its
  // limit.
  for (int32_t type = 0; type <= KPShapeData::kLastFigureToolID - KPShapeData::kFirstFigureToolID; ++type)
    shapes.push_back(KPShapeVectorPainter::getDefaultParamsForVectorType(type));
  return shapes;
}

// Captions count from 1: index 60 gives "SH61". The buffer has room for the prefix, a sign and all
// the digits of a 64-bit number.
std::string KPShapeSettings::cellCaption(int64_t index) {
  char caption[32];
  std::snprintf(caption, sizeof caption, "SH%ld", static_cast<long>(index + 1));
  return caption;
}

// The names stand in the order of the Category values, so position 2, "Opacity", is kOpacity. A
// new category has to go into both at the same place.
std::optional<std::vector<std::string>> KPShapeSettings::getSettingNames() {
  return std::vector<std::string>{L("Shapes"), L("Width / Color"), L("Opacity"), L("Shadow")};
}

std::shared_ptr<KPToolExtendedSettings> KPShapeSettings::createSettings() {
  auto extension = ui::ViewController::make<KPTextExtension>();
  extension->setIsShapeSettings(true);
  return extension;
}

// ---- Building ----

void KPShapeSettings::loadView() {
  KPToolSettings::loadView();
  const auto root = view();
  const auto main = sliderView();
  const Row at = row();
  const Rect frame = at.frame;
  constexpr uint32_t kStretch = ui::AutoresizingFlexibleWidth;
  constexpr uint32_t kRight = ui::AutoresizingFlexibleLeftMargin;

  // Width and colour share the row; opacity takes all of it.
  main->setFrame({kEdge, frame.origin.y, at.right - kGap - kEdge, frame.size.height});
  opacitySlider_ = makeRowSlider(frame);
  // The row's right end is filled from at.right leftwards: the colour button starts there, the
  // offset button ends one gap before it, and this slider ends one gap before the offset button.
  // That is why two gaps and one button width are taken off.
  shadowOpacitySlider_ = makeRowSlider(
      {at.sliderX, frame.origin.y, at.right - 2 * kGap - kButtonWidth - at.sliderX, frame.size.height});
  opacityLabel_ = makeRowLabel(at);
  colorButton_ = makeRowButton("Color", at.right, at, kRight, "colorButton");
  settingsButton_ = makeRowButton("Offset", at.right - kGap - kButtonWidth, at, kRight, "settingsButton");

  // The grid is centred vertically on the slider row.
  const auto layout = getParamsLayout();
  // Half of the extra height goes above the row and half below: with a row 29 points high, the
  // 59-point grid sticks out by 15 points on either side.
  shapeCollectionView_ = ui::View::make<ui::CollectionView>(
      Rect{0, frame.origin.y - (kGridHeight - frame.size.height) / 2, at.width, kGridHeight}, layout);
  shapeCollectionView_->setAutoresizingMask(kStretch);
  // Has to follow the creation of every control, because allControls copies the pointers as they
  // are at the call.
  for (const auto& control : allControls()) root->addSubview(control);
}

// loadView adds exactly these views to the panel, so a new control must be listed here to appear
// at all.
std::vector<std::shared_ptr<ui::View>> KPShapeSettings::allControls() const {
  return {shapeCollectionView_, sliderView(),  colorButton_,   opacitySlider_,
          shadowOpacitySlider_, opacityLabel_, settingsButton_};
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPShapeSettings::getParamsLayout() {
  return makeGridLayout(kGridHeight, kVisibleCells);
}

void KPShapeSettings::viewDidLoad() {
  KPToolSettingsExtendedBase::viewDidLoad();
  // Filled before the grid is loaded, since gridItemCount takes its count from this list and
  // fillGridCell indexes into it.
  mParams = makeGridShapes();
  opacitySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  shadowOpacitySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  for (const auto& slider : {opacitySlider_, shadowOpacitySlider_}) slider->setDelegate(sliderDelegate());
  shadowOpacitySlider_->setValue(static_cast<float>(store()->shapeShadowOpacity()));

  for (const auto& button : {colorButton_, settingsButton_}) {
    frameRowButton(*button);
    button->setClipsToBounds(true);
  }
  showButtonColor(store()->shapeStrokeColor());
  sliderView()->setAlpha(0);
  opacityLabel_->setAlpha(0);
  opacityLabel_->setText(L("Opacity"));
  wireButton(colorButton_, [this] { color(); });
  wireButton(settingsButton_, [this] { shadowSettings(); });

  setUpGrid(
      *shapeCollectionView_, [] { return ui::View::make<KPShapeToolCell>(KPShapeToolCell::kNominalFrame); },
      KPShapeToolCell::kReuseIdentifier);
  followOrientation();
  // Read before reloadData, because fillGridCell hands this orientation to the cells it fills.
  mCurrentOrientation = oZAppData::getAppData()->currentOrientation();
  mCurrentShape = 0;
  shapeCollectionView_->reloadData();
  // Hosts that never call viewDidAppear still show the current kind chosen.
  selectCurrentCell(false);
  // Raised only now that the sliders, buttons and grid are ready; the call after it is the first
  // that gets past the check in updateSlider.
  mLoaded = true;
  updateSlider();
}

void KPShapeSettings::viewDidAppear(bool animated) {
  KPToolSettingsExtendedBase::viewDidAppear(animated);
  selectCurrentCell(false);
}

// Only the visible cells are turned with animation. The new orientation is stored first, even when
// there is no grid yet, so that cells filled later take it from fillGridCell. The animation block
// holds its own copy of the cell list, which keeps those cells alive for it.
void KPShapeSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  if (!shapeCollectionView_) return;
  const auto cells = shapeCollectionView_->visibleCells();
  ui::ViewAnimator::animateWithDuration(kTurnDuration, [cells, orientation] {
    for (const auto& cell : cells)
      if (const auto shapeCell = std::dynamic_pointer_cast<KPShapeToolCell>(cell))
        shapeCell->setOrientation(orientation);
  });
}

// ---- Categories ----

void KPShapeSettings::showCategoryControls(int64_t category) {
  // An unknown category leaves this list empty, so showOnly is then asked to show nothing.
  std::vector<std::shared_ptr<ui::View>> shown;
  switch (category) {
    case kShapes:
      shown = {shapeCollectionView_};
      break;
    case kWidthColor:
      shown = {sliderView(), colorButton_};
      break;
    case kOpacity:
      shown = {opacitySlider_};
      break;
    case kShadow:
      // The colour button also belongs to kWidthColor; color() and takePickedColor() look at the
      // category to know which of the two colours it stands for.
      shown = {shadowOpacitySlider_, opacityLabel_, settingsButton_, colorButton_};
      break;
    default:
      plat::logError("KPShapeSettings: no category {}", category);
      break;
  }
  showOnly(shown);
}

void KPShapeSettings::syncControls() {
  // Takes over the shape that the store names, then scrolls its cell to the middle, as it may lie
  // outside the visible part of the grid.
  mCurrentShape = store()->shapeToolIndex();
  selectCurrentCell(true);
  updateSlider();
}

// Accepts 0 to 60. An index outside that range, such as -1 or 61, leaves the grid's selection as
// it was instead of asking for a cell that does not exist.
void KPShapeSettings::selectCurrentCell(bool centred) {
  if (!shapeCollectionView_ || mCurrentShape < 0 || mCurrentShape >= kShapeCount) return;
  shapeCollectionView_->selectItemAtIndexPathAnimatedScrollPosition(
      ui::IndexPath::forItemInSection(mCurrentShape, 0), false,
      centred ? ui::ScrollPositionCenteredHorizontally : ui::ScrollPositionNone);
}

void KPShapeSettings::updateSlider() {
  // The base runs this once before the row's controls are set up.
  if (!mLoaded) return;
  hideExtendedSettings();
  const auto values = store();
  showCategoryControls(mCurrentCatagory);
  switch (mCurrentCatagory) {
    case kWidthColor:
      // The inverse of the formula in updateSettings: a stored width of 26 puts the slider at (26
      // - 1) / 100 = 0.25. Both must change together, or the width would jump when the slider is
      // next touched.
      sliderView()->setValue(static_cast<float>((values->shapeStrokeWidth() - kLeastWidth) / kWidthScale));
      showButtonColor(values->shapeStrokeColor());
      break;
    case kOpacity:
      opacitySlider_->setValue(values->shapeOpacity());
      break;
    case kShadow:
      shadowOpacitySlider_->setValue(static_cast<float>(values->shapeShadowOpacity()));
      showButtonColor(values->shapeShadowColor());
      break;
    default:
      break;
  }
}

// ---- Sliders ----

void KPShapeSettings::updateSettings() {
  // Goes by the slider that is moving, not by the category. The value is only written to the store
  // here; this method does not call the host itself.
  const auto values = store();
  const oZSlider* moved = movingSlider();
  if (moved == sliderView().get()) {
    // The least width is added after scaling, so a slider at 0 still gives a stroke of 1 point,
    // and 0.25 gives 26.
    values->setShapeStrokeWidth(static_cast<float>(sliderView()->value() * kWidthScale + kLeastWidth));
  } else if (moved == opacitySlider_.get()) {
    values->setShapeOpacity(opacitySlider_->value());
  } else if (moved == shadowOpacitySlider_.get()) {
    values->setShapeShadowOpacity(shadowOpacitySlider_->value());
  } else {
    plat::logError("KPShapeSettings: a change came from no slider of the panel");
  }
}

// ---- Colours ----

void KPShapeSettings::color() {
  // A second press while the picker is open does nothing, so the choice in progress is not
  // restarted.
  if (colorPicker()) return;
  hideExtendedSettings();
  Color start;
  switch (mCurrentCatagory) {
    case kWidthColor:
      start = store()->shapeStrokeColor();
      break;
    case kShadow:
      start = store()->shapeShadowColor();
      break;
    default:
      plat::logError("KPShapeSettings: the colour button pressed in category {}", mCurrentCatagory);
      return;
  }
  openPicker(opaqueBytes(start));
}

// Runs for passing choices as well as for the last one; `final` decides which of the two host
// calls is made. Alpha is set to 1 because stroke and shadow opacity are stored as separate values
// with their own sliders.
void KPShapeSettings::takePickedColor(const oZRGBAColor& picked, bool final) {
  const Color color = oZColorFromRGBA(picked).withAlpha(1);
  showButtonColor(color);
  const auto values = store();
  if (mCurrentCatagory == kShadow)
    values->setShapeShadowColor(color);
  else if (mCurrentCatagory == kWidthColor)
    values->setShapeStrokeColor(color);
  // Written before the host is called, so that whoever reads the store during that call finds both
  // the new colour and whether it is final.
  values->setFinalChange(final);
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPShapeSettings::fillGridCell(ui::CollectionViewCell& cell, int64_t item) {
  // The cast gives null for a cell of another class, which is then logged and left unfilled.
  auto* const shapeCell = dynamic_cast<KPShapeToolCell*>(&cell);
  if (!shapeCell) {
    plat::logError("KPShapeSettings: the shape grid made a cell that is no shape cell");
    return;
  }
  shapeCell->label()->setText(cellCaption(item));
  shapeCell->setExpandedCell(false);
  // The cell draws from its own duplicate, so its selection colour never reaches the sample in
  // mParams.
  shapeCell->setShapeData(mParams[size_t(item)]);
  shapeCell->setOrientation(mCurrentOrientation);
}

// A tap on a cell has no passing stage, so the change is marked final at once. The store gets the
// index before the host hears of it.
void KPShapeSettings::gridItemSelected(int64_t item) {
  mCurrentShape = item;
  store()->setShapeToolIndex(static_cast<int32_t>(item));
  store()->setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
