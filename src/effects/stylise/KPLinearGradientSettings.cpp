/*
 * Runs the linear gradient's panel, where the colour stops, the opacity slider and the blend strip
 * take turns as updateSlider shows the one for the current category. The stops are edited in local
 * copies, and rampPainted sends them to the store together with the painted ramp. Opening Blend
 * starts the thumbnails: each finished one is put into its cell if that cell exists, and cells
 * made later fetch it from icons_. Choices are written to the store, and the delegate is told so
 * that the canvas can follow.
 */
#include "effects/stylise/KPLinearGradientSettings.h"

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/oZBlendInfo.h"
#include "effects/stylise/KPGradientBlendIcons.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

namespace {

constexpr double kOrientationDuration = 0.3;

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPLinearGradientSettings::KPLinearGradientSettings() : icons_(std::make_shared<KPGradientBlendIcons>()) {
  const auto colors = store().gradientColors();
  const auto positions = store().gradientPositions();
  // Copied, so edits stay in the panel until rampPainted; when the store has no list the vector
  // stays empty.
  if (colors) colors_.assign(colors->begin(), colors->end());
  if (positions) positions_.assign(positions->begin(), positions->end());
}

KPLinearGradientSettings::~KPLinearGradientSettings() = default;

std::optional<std::vector<std::string>> KPLinearGradientSettings::getSettingNames() {
  return std::vector<std::string>{L("Colors"), L("Opacity"), L("Blend")};
}

KPAdjustStopsSettings::Stops KPLinearGradientSettings::stops() const {
  // Points at the panel's own vectors, the same ones rampPainted copies to the store, so the
  // result must not outlive the panel.
  return Stops{&colors_, &positions_};
}

void KPLinearGradientSettings::loadView() {
  KPAdjustStopsSettings::loadView();
  // The strip takes over the slider's frame, so the base class has to load its views first.
  blendStrip_.load(*view(), sliderView()->frame());
}

void KPLinearGradientSettings::viewDidLoad() {
  KPAdjustStopsSettings::viewDidLoad();
  blendModeCollectionView()->setAlpha(0);
  loadStopEditor();
  longPressRecognizer()->setMinimumPressDuration(kLongPressDuration);
  // Needs a shared pointer to own the panel already, which is why this is done here and not in the
  // constructor.
  const auto self = std::static_pointer_cast<KPLinearGradientSettings>(shared_from_this());
  blendStrip_.attach(
      self, [](plat::Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
      KPBottomStripCell::kReuseIdentifier);
  blendStrip_.setLayout(view()->bounds().size.width / kVisibleModes, 1);
  const auto appData = oZAppData::getAppData();
  // Shares ownership with `self` while pointing at the handler base of the same object.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  // Set before updateSlider, since cells made by its reload take their orientation from this
  // member.
  mCurrentOrientation = appData->currentOrientation();
  updateSlider();
}

void KPLinearGradientSettings::viewWillLayoutSubviews() {
  KPAdjustStopsSettings::viewWillLayoutSubviews();
  // The item width follows the view's width, so the same number of modes fits across after a
  // resize.
  blendStrip_.setItemWidth(view()->bounds().size.width / kVisibleModes);
}

void KPLinearGradientSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = blendModeCollectionView();
  // Does nothing while either view is absent, so an early call is harmless.
  if (!slider || !strip) return;
  slider->setAlpha(mCurrentCatagory == kOpacity ? 1 : 0);
  strip->setAlpha(mCurrentCatagory == kBlend ? 1 : 0);
  showStopEditor(mCurrentCatagory == kColors);
  if (mCurrentCatagory == kOpacity) {
    // The slider works directly in the store's 0..1 opacity; updateSettings writes its value back
    // without converting it.
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    slider->setValue(store().gradientOpacity());
  } else if (mCurrentCatagory == kBlend) {
    // Called before the reload because it empties the thumbnail list: the cells start blank and
    // fill as pictures arrive, instead of showing those of an earlier opening.
    createIcons();
    strip->reloadData();
    strip->selectItemAtIndexPathAnimatedScrollPosition(
        ui::IndexPath::forItemInSection(store().gradientBlendMode(), 0), false,
        ui::ScrollPositionCenteredHorizontally);
  }
}

void KPLinearGradientSettings::updateSettings() {
  // Outside the Opacity category the slider is hidden, and its value must not overwrite the stored
  // opacity.
  if (const auto slider = sliderView(); slider && mCurrentCatagory == kOpacity)
    store().setGradientOpacity(slider->value());
}

void KPLinearGradientSettings::tellTouchEnded() {
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPLinearGradientSettings::rampPainted() {
  // The store receives fresh vectors each time, so later edits to the panel's copies do not reach
  // into what it holds.
  store().setGradientColors(std::make_shared<std::vector<float>>(colors_.begin(), colors_.end()));
  store().setGradientPositions(std::make_shared<std::vector<float>>(positions_.begin(), positions_.end()));
  // With no painted image the store keeps the ramp it had.
  if (image()) store().setGradientImage(KPMetalImage::createWithImage(*image()));
}

void KPLinearGradientSettings::createIcons() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  // The callback travels with the background job; a strong pointer would keep a closed panel alive
  // until the job is released.
  const std::weak_ptr<KPLinearGradientSettings> weakSelf =
      std::static_pointer_cast<KPLinearGradientSettings>(shared_from_this());
  // With no current layer this passes null, which clears the old thumbnails and renders none.
  icons_->createIcons(layer ? layer->editedImage() : nullptr, [weakSelf](int mode, const auto&) {
    if (const auto self = weakSelf.lock()) self->updatePreviewInMainThread(mode);
  });
}

void KPLinearGradientSettings::updatePreviewInMainThread(int mode) {
  const auto strip = blendModeCollectionView();
  // The picture is read back from the list by mode, which works because run appends it before it
  // posts the callback.
  const auto icon = icons_->iconAt(mode);
  if (!strip || !icon) return;
  const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
      strip->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(mode, 0)));
  // A mode without a cell is skipped here; its picture is set when
  // collectionViewCellForItemAtIndexPath fills the cell.
  if (!cell) return;
  if (const auto picture = icon->getUIImage()) cell->imageView()->setImage(*picture);
}

void KPLinearGradientSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored even when there is no strip, because cells filled later read it.
  mCurrentOrientation = orientation;
  const auto strip = blendModeCollectionView();
  if (!strip) return;
  const std::weak_ptr<ui::CollectionView> weakStrip = strip;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [weakStrip, orientation] {
    if (const auto view = weakStrip.lock())
      for (const auto& cell : view->visibleCells())
        if (const auto stripCell = std::dynamic_pointer_cast<KPBottomStripCell>(cell))
          stripCell->setOrientation(orientation);
  });
}

bool KPLinearGradientSettings::isBlendStrip(const ui::CollectionView& view) const {
  // Compares addresses, since the panel also answers for the base class's collection views. The
  // methods below pass any other view on to the base.
  return blendModeCollectionView().get() == &view;
}

int64_t KPLinearGradientSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view,
                                                                       int64_t section) {
  if (!isBlendStrip(view)) return KPAdjustStopsSettings::collectionViewNumberOfItemsInSection(view, section);
  return KPGradientBlendIcons::kModeCount;
}

std::shared_ptr<ui::CollectionViewCell> KPLinearGradientSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!isBlendStrip(view))
    return KPAdjustStopsSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier, indexPath);
  if (const auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell)) {
    const int mode = int(indexPath.item);
    strip->label()->setText(L(oZBlendModeDisplayName(mode)));
    const auto icon = icons_->iconAt(mode);
    const auto picture = icon ? icon->getUIImage() : nullptr;
    // Cells are reused, so a mode without a thumbnail must be given an empty image, or it would
    // show the picture of the mode the cell held before.
    strip->imageView()->setImage(picture ? *picture : plat::graphics::Image{});
    strip->setExpandedCell(false);
    strip->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void KPLinearGradientSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                      const ui::IndexPath& indexPath) {
  if (!isBlendStrip(view)) {
    KPAdjustStopsSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  // The item index is the blend mode itself, the same numbering that updateSlider selects by and
  // icons_ is indexed with. The store is written before the delegate is told, so whatever the
  // delegate reads is already the new mode.
  store().setGradientBlendMode(int32_t(indexPath.item));
  store().setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
