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

constexpr double kButtonWidth = 56;
constexpr double kButtonHeight = 30;
constexpr double kEdge = 10;
constexpr double kGap = 6;
constexpr double kLabelWidth = 84;

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

oZRGBAColor opaqueBytes(const Color& color) {
  oZRGBAColor bytes;
  oZRGBAFromColor(bytes, color);
  bytes.color[3] = 255;
  return bytes;
}

}  // namespace

KPShapeSettings::~KPShapeSettings() {
  if (const auto app = oZAppData::getAppData()) {
    app->unregisterAutorotateObject(this);
    app->featureSettings()->resetShape();
  }
}

std::shared_ptr<KPShapeSettings> KPShapeSettings::self() {
  return std::static_pointer_cast<KPShapeSettings>(shared_from_this());
}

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
  for (int32_t type = 0; type <= KPShapeData::kLastFigureToolID - KPShapeData::kFirstFigureToolID; ++type)
    shapes.push_back(KPShapeVectorPainter::getDefaultParamsForVectorType(type));
  return shapes;
}

std::string KPShapeSettings::cellCaption(int64_t index) {
  char caption[32];
  std::snprintf(caption, sizeof caption, "SH%ld", static_cast<long>(index + 1));
  return caption;
}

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
  const double width = root->bounds().size.width;
  const auto main = sliderView();
  const Rect row = main->frame();
  const double buttonY = row.midY() - kButtonHeight / 2;
  const double right = width - kEdge - kButtonWidth;
  const double sliderX = kEdge + kLabelWidth;
  constexpr uint32_t kStretch = ui::AutoresizingFlexibleWidth;
  constexpr uint32_t kRight = ui::AutoresizingFlexibleLeftMargin;

  // Width and colour share the row; opacity takes all of it.
  main->setFrame({kEdge, row.origin.y, right - kGap - kEdge, row.size.height});
  opacitySlider_ = ui::View::make<oZSlider>(row);
  opacitySlider_->setAutoresizingMask(kStretch);
  shadowOpacitySlider_ = ui::View::make<oZSlider>(
      Rect{sliderX, row.origin.y, right - 2 * kGap - kButtonWidth - sliderX, row.size.height});
  shadowOpacitySlider_->setAutoresizingMask(kStretch);
  opacityLabel_ = ui::View::make<ui::Label>(Rect{kEdge, row.origin.y, kLabelWidth - kGap, row.size.height});
  opacityLabel_->setTextColor(Color::white(0.85));
  opacityLabel_->setFont(plat::graphics::Font::systemFont(13));
  opacityLabel_->setAdjustsFontSizeToFitWidth(true);

  const auto button = [&](const char* title, double x, const char* identifier) {
    auto made =
        ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{x, buttonY, kButtonWidth, kButtonHeight});
    made->setAutoresizingMask(kRight);
    made->setTitleForState(std::string(L(title)), ui::ControlStateNormal);
    made->setTitleFont(plat::graphics::Font::systemFont(12));
    made->setAccessibilityIdentifier(identifier);
    return made;
  };
  colorButton_ = button("Color", right, "colorButton");
  settingsButton_ = button("Offset", right - kGap - kButtonWidth, "settingsButton");

  // The grid is centred vertically on the slider row.
  mShapeFlowLayout = getParamsLayout();
  shapeCollectionView_ = ui::View::make<ui::CollectionView>(
      Rect{0, row.origin.y - (kGridHeight - row.size.height) / 2, width, kGridHeight}, mShapeFlowLayout);
  shapeCollectionView_->setAutoresizingMask(kStretch);
  for (const auto& control : allControls()) root->addSubview(control);
}

std::vector<std::shared_ptr<ui::View>> KPShapeSettings::allControls() const {
  return {shapeCollectionView_, sliderView(),  colorButton_,   opacitySlider_,
          shadowOpacitySlider_, opacityLabel_, settingsButton_};
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPShapeSettings::getParamsLayout() {
  const auto top = oZUtility::topMostController();
  const double screenWidth = top ? top->view()->bounds().size.width : view()->bounds().size.width;
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(1);
  layout->setMinimumInteritemSpacing(1);
  layout->setSectionInset({0, 1, 0, 1});
  layout->setItemSize({screenWidth / kVisibleCells, kGridHeight});
  return layout;
}

void KPShapeSettings::viewDidLoad() {
  KPToolSettingsExtendedBase::viewDidLoad();
  const auto me = self();
  mParams = makeGridShapes();
  const std::shared_ptr<oZSliderDelegate> sliderDelegate(me, static_cast<oZSliderDelegate*>(this));
  opacitySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  shadowOpacitySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  for (const auto& slider : {opacitySlider_, shadowOpacitySlider_}) slider->setDelegate(sliderDelegate);
  shadowOpacitySlider_->setValue(static_cast<float>(store()->shapeShadowOpacity()));

  for (const auto& button : {colorButton_, settingsButton_}) {
    button->setBorderWidth(1);
    button->setBorderColor(Color::white(0.3));
    button->setCornerRadius(3);
    button->setClipsToBounds(true);
  }
  showButtonColor(store()->shapeStrokeColor());
  sliderView()->setAlpha(0);
  opacityLabel_->setAlpha(0);
  opacityLabel_->setText(L("Opacity"));

  const std::weak_ptr<KPShapeSettings> weakSelf = me;
  const auto wire = [&](const std::shared_ptr<ui::Button>& button, void (KPShapeSettings::*action)()) {
    button->addTargetActionForControlEvents(
        this,
        [weakSelf, action](ui::Control&) {
          if (const auto panel = weakSelf.lock()) ((*panel).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  wire(colorButton_, &KPShapeSettings::color);
  wire(settingsButton_, &KPShapeSettings::shadowSettings);

  shapeCollectionView_->setBackgroundColor(Color::clear());
  shapeCollectionView_->setShowsHorizontalScrollIndicator(false);
  shapeCollectionView_->registerCellFactoryForReuseIdentifier(
      [] { return ui::View::make<KPShapeToolCell>(KPShapeToolCell::kNominalFrame); },
      KPShapeToolCell::kReuseIdentifier);
  shapeCollectionView_->setDataSource(
      std::shared_ptr<ui::CollectionViewDataSource>(me, static_cast<ui::CollectionViewDataSource*>(this)));
  shapeCollectionView_->setDelegate(
      std::shared_ptr<ui::CollectionViewDelegate>(me, static_cast<ui::CollectionViewDelegate*>(this)));

  const auto app = oZAppData::getAppData();
  app->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(me, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = app->currentOrientation();
  mCurrentShape = 0;
  shapeCollectionView_->reloadData();
  // Hosts that never call viewDidAppear still show the current kind chosen.
  selectCurrentCell(false);
  mLoaded = true;
  updateSlider();
}

void KPShapeSettings::viewDidAppear(bool animated) {
  KPToolSettingsExtendedBase::viewDidAppear(animated);
  selectCurrentCell(false);
}

void KPShapeSettings::viewWillLayoutSubviews() {
  KPToolSettingsExtendedBase::viewWillLayoutSubviews();
  if (!mShapeFlowLayout || !shapeCollectionView_) return;
  mShapeFlowLayout->setItemSize(
      {view()->bounds().size.width / kVisibleCells, shapeCollectionView_->bounds().size.height});
  mShapeFlowLayout->invalidateLayout();
}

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
      shown = {shadowOpacitySlider_, opacityLabel_, settingsButton_, colorButton_};
      break;
    default:
      plat::logError("KPShapeSettings: no category {}", category);
      break;
  }
  for (const auto& control : allControls())
    control->setAlpha(std::find(shown.begin(), shown.end(), control) != shown.end() ? 1 : 0);
}

void KPShapeSettings::syncControls() {
  mCurrentShape = store()->shapeToolIndex();
  selectCurrentCell(true);
  updateSlider();
}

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

void KPShapeSettings::showButtonColor(const Color& color) {
  colorButton_->setBackgroundColor(color.withAlpha(1));
  colorButton_->setTitleColorForState(Color{1 - color.red, 1 - color.green, 1 - color.blue, 1},
                                      ui::ControlStateNormal);
}

// ---- Sliders ----

void KPShapeSettings::sliderValueWillChange(oZSlider& slider) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueWillChange(slider);
}

void KPShapeSettings::sliderValueChanging(oZSlider& slider, float value) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueChanging(slider, value);
}

void KPShapeSettings::sliderValueChanged(oZSlider& slider, float value) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderValueChanged(slider, value);
  mMovingSlider = nullptr;
}

void KPShapeSettings::sliderCancelled(oZSlider& slider) {
  mMovingSlider = &slider;
  KPToolSettingsExtendedBase::sliderCancelled(slider);
  mMovingSlider = nullptr;
}

void KPShapeSettings::willUpdateSettings() {
  hideExtendedSettings();
}

void KPShapeSettings::updateSettings() {
  const auto values = store();
  const oZSlider* moved = mMovingSlider;
  if (moved == sliderView().get()) {
    values->setShapeStrokeWidth(static_cast<float>(sliderView()->value() * kWidthScale + kLeastWidth));
  } else if (moved == opacitySlider_.get()) {
    values->setShapeOpacity(opacitySlider_->value());
  } else if (moved == shadowOpacitySlider_.get()) {
    values->setShapeShadowOpacity(shadowOpacitySlider_->value());
  } else {
    plat::logError("KPShapeSettings: a change came from no slider of the panel");
  }
}

void KPShapeSettings::shadowSettings() {
  extendedSettingsShowing() ? hideExtendedSettings() : showIfSettings();
}

// ---- Colours ----

void KPShapeSettings::color() {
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
  mColorPicker.open(std::shared_ptr<KPColorPickerDelegate>(self(), static_cast<KPColorPickerDelegate*>(this)),
                    static_cast<int>(view()->frame().size.height), opaqueBytes(start));
}

void KPShapeSettings::takePickedColor(const oZRGBAColor& picked, bool final) {
  const Color color = oZColorFromRGBA(picked).withAlpha(1);
  showButtonColor(color);
  const auto values = store();
  if (mCurrentCatagory == kShadow)
    values->setShapeShadowColor(color);
  else if (mCurrentCatagory == kWidthColor)
    values->setShapeStrokeColor(color);
  values->setFinalChange(final);
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPShapeSettings::colorPickerColorChanging(const oZRGBAColor& color) {
  takePickedColor(color, false);
}

void KPShapeSettings::colorPickerColorChanged(const oZRGBAColor& color) {
  takePickedColor(color, true);
}

void KPShapeSettings::colorPickerClosed() {
  mColorPicker.close(kPickerFade);
}

void KPShapeSettings::settingWillHideWithApply(bool apply) {
  KPToolSettingsExtendedBase::settingWillHideWithApply(apply);
  if (const auto picker = colorPicker()) {
    picker->view()->removeFromSuperview();
    mColorPicker.close(0);
  }
}

// ---- The grid ----

int64_t KPShapeSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  if (&view != shapeCollectionView_.get())
    return KPToolSettingsExtendedBase::collectionViewNumberOfItemsInSection(view, section);
  return static_cast<int64_t>(mParams.size());
}

std::shared_ptr<ui::CollectionViewCell> KPShapeSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (&view != shapeCollectionView_.get())
    return KPToolSettingsExtendedBase::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPShapeToolCell::kReuseIdentifier, indexPath);
  const auto shapeCell = std::dynamic_pointer_cast<KPShapeToolCell>(cell);
  if (!shapeCell || indexPath.item < 0 || size_t(indexPath.item) >= mParams.size()) return cell;
  shapeCell->label()->setText(cellCaption(indexPath.item));
  shapeCell->setExpandedCell(false);
  shapeCell->setShapeData(mParams[size_t(indexPath.item)]);
  shapeCell->setOrientation(mCurrentOrientation);
  return cell;
}

void KPShapeSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                             const ui::IndexPath& indexPath) {
  if (&view != shapeCollectionView_.get()) {
    KPToolSettingsExtendedBase::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  if (indexPath.item < 0 || indexPath.item >= kShapeCount) return;
  mCurrentShape = indexPath.item;
  store()->setShapeToolIndex(static_cast<int32_t>(indexPath.item));
  store()->setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
