/*
 * Fills the strip and slider of the panel and keeps its thumbnails in step with the current layer.
 * The main thread copies the layer into a small image, then hands that image, a render target and
 * a fresh run to a background task. The task renders one preset after another, stores each result
 * in the run and posts its item number back, and the cell on screen is updated there. The copy
 * must therefore be taken before a run is started. Choices in the strip and on the slider are
 * written to the current filter before the change is announced.
 */
#include "effects/stylise/oZFxSettings.h"

#include <cmath>

#include "adjust/KPAdjustPresetStrip.h"
#include "adjust/oZCurveDB.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/KPEffectCell.h"
#include "effects/stylise/oZFilterSettingsViewController.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::Rect;

namespace {

constexpr double kSide = 12;
constexpr double kStripTop = 6;
constexpr double kLineSpacing = 5;
constexpr double kLabelHeight = 16;
constexpr double kSliderHeight = 30;

std::optional<plat::graphics::Image> pictureOf(const std::shared_ptr<oZImage>& pixels) {
  if (!pixels) return std::nullopt;
  if (const auto picture = pixels->getUIImage()) return *picture;
  return std::nullopt;
}

// Falls back to the fixed count while there is no curve database, so the strip and the render loop
// have a length either way.
int numberOfPresets() {
  return oZCurveDB::getCurveDB() ? oZCurveDB::getCurveDB()->numberOfCurves() : oZCurveDB::kNumberOfCurves;
}

}  // namespace

oZFxSettings::oZFxSettings() : strip_(std::make_unique<KPAdjustPresetStrip>()) {}

// The background task shares ownership of the run but holds the panel weakly, so it can outlive
// the panel; the flag makes it stop at its next preset.
oZFxSettings::~oZFxSettings() {
  if (run_) run_->abort = true;
}

std::string oZFxSettings::labelForItem(int64_t item) {
  if (item == 0) return L("NONE");
  return L("FX") + std::to_string(item);
}

std::shared_ptr<ui::CollectionView> oZFxSettings::collectionView() const {
  return strip_->view();
}

void oZFxSettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  const double width = getSize().width - 2 * kSide;
  // With a size of 320 by 139 the slider starts at 139 - 30 - 4 = 105 and its label at 89.
  const double sliderTop = getSize().height - kSliderHeight - 4;
  sliderStrengthLabel_ = addLabel("Strength", {kSide, sliderTop - kLabelHeight, width, kLabelHeight});
  sliderStrength_ = addSlider({kSide, sliderTop, width, kSliderHeight});
  setUpSlider(*sliderStrength_, 100, 0, mCurrentFilter ? mCurrentFilter->effectStrenght() : 1);
  strip_->load(*view(), {0, kStripTop, getSize().width, KPAdjustPresetStrip::kHeight});
  const auto self = std::static_pointer_cast<oZFxSettings>(shared_from_this());
  strip_->attach(
      self, [](Rect frame) { return ui::View::make<KPEffectCell>(frame); }, KPEffectCell::kReuseIdentifier);
  strip_->setLayout(KPAdjustPresetStrip::kHeight, kLineSpacing);
  view()->setBackgroundColor(plat::graphics::Color{0, 0, 0, 0.3});
  const auto appData = oZAppData::getAppData();
  // The handler pointer shares the panel's ownership count, so it does not become a second,
  // independent owner of the same object.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
  // The order matters: the run captures the images made by the first call.
  takeInputImage();
  createFilteredImages();
  selectStoredEffect();
}

void oZFxSettings::viewDidAppear(bool animated) {
  oZFilterSettings::viewDidAppear(animated);
  selectStoredEffect();
}

// Drops the old images first, so without a layer image all three stay empty and the next run
// renders nothing. Fresh images are made each time, so a run still finishing keeps its own input
// and target.
void oZFxSettings::takeInputImage() {
  mInputImage.reset();
  mFilterTarget.reset();
  mDummyImage.reset();
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  const auto image = layer ? layer->image() : nullptr;
  if (!image) return;
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kThumbnailSide, image->size());
  // Keeps both sides at whole pixels and at least 1: a 4000 by 4 layer reduced to 256 wide would
  // be 0.256 high, which rounds to 0 and is raised to 1.
  const plat::Size whole{std::max(1.0, std::round(size.width)), std::max(1.0, std::round(size.height))};
  mInputImage = KPMetalImage::createWithSize(whole);
  mFilterTarget = KPMetalImage::createWithSize(whole);
  if (!mInputImage || !mFilterTarget) return;
  mInputImage->copyImageWaitUntilCompleted(image, true);
  mDummyImage = pictureOf(mInputImage->getPixelRepresentation());
}

void oZFxSettings::createFilteredImages() {
  if (run_) run_->abort = true;
  auto run = std::make_shared<Run>();
  run_ = run;
  const auto input = mInputImage;
  const auto target = mFilterTarget;
  const std::weak_ptr<oZFxSettings> weak = std::static_pointer_cast<oZFxSettings>(shared_from_this());
  // Everything the task needs is captured by value, so it never reads members that the main thread
  // may replace meanwhile.
  oZAppData::getAppData()->backgroundQueue().async([run, input, target, weak] {
    if (input && target) {
      auto filter = KPActiveFilterRecord::init();
      for (int n = 0; n < numberOfPresets() && !run->abort; ++n) {
        filter->setEffectIndex(n);
        filter->filterImageOnTargetWaitForCompletion(input, target, true);
        // The target is reused for the next preset, so its pixels are fetched now, outside the
        // lock, which covers only the list.
        auto pixels = target->getPixelRepresentation();
        {
          std::lock_guard lock(run->thumbLock);
          run->mFilteredIcons.push_back(std::move(pixels));
        }
        // The count rises only after the picture is in the list, so an item below the count can be
        // fetched. The first picture raises it to 1 and is item 0.
        const int item = ++run->numValidIcons - 1;
        plat::DispatchQueue::main().async([weak, run, item] {
          if (const auto self = weak.lock()) self->updatePreviewInMainThread(run, item);
        });
      }
    }
    run->abort = false;
    // Also set after an abort or without images: it says that the loop has ended, not that every
    // thumbnail exists.
    run->iconCreatingDone = true;
  });
}

std::optional<plat::graphics::Image> oZFxSettings::pictureForItem(int64_t item) const {
  if (run_ && item >= 0 && item < run_->numValidIcons) {
    std::lock_guard lock(run_->thumbLock);
    if (size_t(item) < run_->mFilteredIcons.size()) return pictureOf(run_->mFilteredIcons[size_t(item)]);
  }
  return mDummyImage;
}

void oZFxSettings::updatePreviewInMainThread(const std::shared_ptr<Run>& run, int item) {
  // A message posted by a replaced run can still arrive here; comparing the run objects discards
  // it.
  if (run != run_) return;
  const auto strip = collectionView();
  if (!strip) return;
  const auto cell = std::dynamic_pointer_cast<KPEffectCell>(
      strip->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(item, 0)));
  // An item without a cell needs no work now, as it gets its picture when its cell is made.
  if (!cell) return;
  if (auto picture = pictureForItem(item)) cell->imageView()->setImage(std::move(*picture));
}

// Passing false does not resume a stopped run; only createFilteredImages starts a new one.
void oZFxSettings::setAbort(bool value) {
  oZFilterSettings::setAbort(value);
  if (value && run_) run_->abort = true;
}

void oZFxSettings::updateSliders() {
  takeInputImage();
  if (sliderStrength_ && mCurrentFilter) sliderStrength_->setValue(mCurrentFilter->effectStrenght());
  createFilteredImages();
  // Reloading after the new run is in place makes the cells ask for its pictures, not the old
  // ones; the selection is then set again.
  if (const auto strip = collectionView()) strip->reloadData();
  selectStoredEffect();
}

void oZFxSettings::selectStoredEffect() {
  const auto strip = collectionView();
  if (!strip || !mCurrentFilter) return;
  // Item numbers equal effect indices, so the stored index is used without conversion.
  strip->selectItemAtIndexPathAnimatedScrollPosition(
      ui::IndexPath::forItemInSection(mCurrentFilter->effectIndex(), 0), false,
      ui::ScrollPositionCenteredHorizontally);
}

int64_t oZFxSettings::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return numberOfPresets();
}

std::shared_ptr<ui::CollectionViewCell> oZFxSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPEffectCell::kReuseIdentifier, indexPath);
  if (const auto effect = std::dynamic_pointer_cast<KPEffectCell>(cell)) {
    effect->label()->setText(labelForItem(indexPath.item));
    if (auto picture = pictureForItem(indexPath.item)) effect->imageView()->setImage(std::move(*picture));
    effect->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void oZFxSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                          const ui::IndexPath& indexPath) {
  if (!mCurrentFilter) return;
  mCurrentFilter->setEffectIndex(int(indexPath.item));
  // A tap is a complete edit, so the changing and the changed notice follow each other at once.
  tellChanging();
  tellChanged();
}

void oZFxSettings::sliderValueChanging(oZSlider& slider, float value) {
  // Written first, so the base handler runs with the new strength already in the record.
  if (mCurrentFilter) mCurrentFilter->setEffectStrenght(value);
  oZFilterSettings::sliderValueChanging(slider, value);
}

void oZFxSettings::sliderValueChanged(oZSlider& slider, float value) {
  if (mCurrentFilter) mCurrentFilter->setEffectStrenght(value);
  oZFilterSettings::sliderValueChanged(slider, value);
}

void oZFxSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored before the strip is checked, because cells made later read it; only the visible ones
  // are turned here.
  mCurrentOrientation = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [strip, orientation] {
    for (const auto& cell : strip->visibleCells())
      if (const auto effect = std::dynamic_pointer_cast<KPEffectCell>(cell))
        effect->setOrientation(orientation);
  });
}
