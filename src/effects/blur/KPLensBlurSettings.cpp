/*
 * Ties the panel's five categories to the lens blur values in the shared settings store.
 * updateSlider carries stored values out to the controls and updateSettings carries the chosen
 * control's value back, both switching on mCurrentCatagory. The aperture strip stays outside that
 * pair: its selection callback writes the store and notifies the host itself. The collection view
 * callbacks can be asked about more than one view, so they test presetStrip_ first and pass other
 * views on to KPBlurSubjectSettings.
 */
#include "effects/blur/KPLensBlurSettings.h"

#include "core/oZAppData.h"
#include "effects/blur/KPLensBlurFilter.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

namespace {

// Dereferences without a test, so the app data and its settings must exist when this is called;
// the destructor tests the app data itself.
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

// Items count from 0 and files from 1, so item 0 loads bokehIcon1.png. An absent or unreadable
// file gives nullopt.
std::optional<plat::graphics::Image> bokehIcon(int64_t item) {
  const auto path = plat::Bundle::pathForResource("bokehIcon" + std::to_string(item + 1), "png", "bokeh");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  return source ? source->createUprightImage() : std::nullopt;
}

}  // namespace

KPLensBlurSettings::~KPLensBlurSettings() {
  // The app data may already be gone at teardown. The raw pointer is passed because
  // shared_from_this no longer works in a destructor.
  if (const auto app = oZAppData::getAppData()) {
    app->unregisterAutorotateObject(this);
    app->featureSettings()->resetLenseBlur();
  }
}

std::optional<std::vector<std::string>> KPLensBlurSettings::getSettingNames() {
  // Keep this order in step with Category, whose values mCurrentCatagory is compared with.
  return std::vector<std::string>{L("Bokeh"), L("Blur"), L("Lights"), L("Image"), L("Shape")};
}

void KPLensBlurSettings::loadView() {
  // The base class goes first, since the strip needs the view and the slider's frame.
  KPBlurSubjectSettings::loadView();
  shapeSegment_ = addShapeSegment();
  presetStrip_.load(*view(), sliderView()->frame());
}

void KPLensBlurSettings::viewDidLoad() {
  const auto self = std::static_pointer_cast<KPLensBlurSettings>(shared_from_this());
  presetStrip_.attachCells<KPBottomStripCell>(
      self, [](plat::Rect frame) { return ui::View::make<KPBottomStripCell>(frame); }, kVisibleItems, 1);
  const auto app = oZAppData::getAppData();
  app->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = app->currentOrientation();
  // Called last, so that anything the base class triggers finds the strip's cells attached and the
  // orientation known.
  KPBlurSubjectSettings::viewDidLoad();
}

void KPLensBlurSettings::viewWillLayoutSubviews() {
  KPBlurSubjectSettings::viewWillLayoutSubviews();
  presetStrip_.setItemWidth(view()->bounds().size.width / kVisibleItems);
}

void KPLensBlurSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  if (!slider || !strip) return;
  // The strip lies on the slider's frame, so alpha shows one and hides the other.
  strip->setAlpha(mCurrentCatagory == kBokeh ? 1 : 0);
  switch (mCurrentCatagory) {
    case kBokeh:
      showOnly(nullptr);
      slider->setAlpha(0);
      strip->reloadData();
      // Selected after the reload, so the highlight applies to the reloaded strip; the index comes
      // from the panel's own mCurrentPreset.
      strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(mCurrentPreset, 0),
                                                         false, ui::ScrollPositionCenteredHorizontally);
      break;
    case kBlur:
    case kLights:
      showOnly(nullptr);
      slider->setMinValueMaxScaleBias(0, 1, 100, 0);
      // Lights is inverted both here and in updateSettings: a stored 0.25 shows as 0.75, and 0.75
      // is written back as 0.25.
      slider->setValue(mCurrentCatagory == kBlur ? store().lensBlurDilateRadius()
                                                 : 1 - store().lensBlurGaussRadius());
      break;
    case kImage:
      showImageSegment();
      break;
    case kShape:
      showOnly(shapeSegment_);
      // A negative stored type selects segment 0; cast directly, -1 would become 4294967295.
      shapeSegment_->setSelectedSegmentIndex(uint32_t(std::max(0, store().lensBlurShapeType())));
      break;
    default:
      break;
  }
}

void KPLensBlurSettings::updateSettings() {
  const auto slider = sliderView();
  switch (mCurrentCatagory) {
    case kBlur:
      if (slider) store().setLensBlurDilateRadius(slider->value());
      break;
    case kLights:
      if (slider) store().setLensBlurGaussRadius(1 - slider->value());
      break;
    case kImage:
      applyImageSegment();
      break;
    case kShape:
      store().setFinalChange(true);
      store().setLensBlurShapeType(int32_t(shapeSegment_->selectedSegmentIndex()));
      break;
    default:
      break;
  }
}

void KPLensBlurSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored as well as animated, because cells dequeued later take their orientation from this
  // field.
  mCurrentOrientation = orientation;
  presetStrip_.turnCellsTo(orientation, kRotationDuration);
}

int64_t KPLensBlurSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  if (!presetStrip_.shows(view))
    return KPBlurSubjectSettings::collectionViewNumberOfItemsInSection(view, section);
  return KPLensBlurFilter::kShapeCount;
}

std::shared_ptr<ui::CollectionViewCell> KPLensBlurSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view))
    return KPBlurSubjectSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  return presetStrip_.cellForItem<KPBottomStripCell>(
      view, indexPath, mCurrentOrientation, [&](KPBottomStripCell& stripCell) {
        stripCell.label()->setText("S" + std::to_string(indexPath.item + 1));
        if (auto icon = bokehIcon(indexPath.item)) {
          stripCell.imageView()->setImage(std::move(*icon));
          stripCell.imageView()->setTemplate(true);
        }
        stripCell.setExpandedCell(false);
      });
}

void KPLensBlurSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) {
    KPBlurSubjectSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  mCurrentPreset = int(indexPath.item);
  store().setLensBlurShapeIndex(int32_t(mCurrentPreset));
  store().setFinalChange(true);
  // The host is told last, so it finds the new aperture in the store if it reads it at once.
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
