/*
 * Runs the foreground or background choice of a blur panel against one flag in the shared settings
 * store. resetDefaultParams finds out whether the layer has transparency, and applyImageSegment
 * relies on that answer later. The segments lie on top of each other in the slider's frame, and
 * showOnly picks the visible one through alpha. They are created while the view loads and get
 * their delegate in viewDidLoad.
 */
#include "effects/blur/KPBlurSubjectSettings.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}
}  // namespace

KPBlurSubjectSettings::KPBlurSubjectSettings(std::string foregroundKey)
    : foregroundKey_(std::move(foregroundKey)) {}

bool KPBlurSubjectSettings::storeIsForeground() const {
  const auto value = store().valueForKey(foregroundKey_);
  // An unset flag counts as foreground, the choice that needs no mask.
  return !value || value->asBool();
}

void KPBlurSubjectSettings::resetDefaultParams() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  mImageHasAlpha = layer && KPSubjectAwareBlurInput::imageHasTransparency(layer->image());
  if (!mImageHasAlpha && !storeIsForeground()) store().setValueForKey(plat::Value(true), foregroundKey_);
}

void KPBlurSubjectSettings::loadView() {
  // The base view must load first, because addSegment copies the slider's frame and adds the
  // segment to view().
  KPToolSettingsExtendedBase::loadView();
  typeSegment_ = addSegment({L("Foreground"), L("Background")});
}

std::shared_ptr<oZSegmentedControl> KPBlurSubjectSettings::addSegment(
    std::vector<oZSegmentedControl::Item> items) {
  const auto slider = sliderView();
  auto segment = plat::ui::View::make<oZSegmentedControl>(std::move(items), slider->frame(), false);
  segment->setAutoresizingMask(slider->autoresizingMask());
  segment->setAlpha(0);
  view()->addSubview(segment);
  segments_.push_back(segment);
  return segment;
}

std::shared_ptr<oZSegmentedControl> KPBlurSubjectSettings::addShapeSegment() {
  std::vector<oZSegmentedControl::Item> icons;
  for (const char* name :
       {"tiltShiftLinear", "tiltShiftBiLinear", "tiltShiftRadial", "tiltShiftRadialInside"}) {
    // An icon that cannot be loaded is replaced by its name as text, so the segment keeps four
    // items and its indices still match the shapes.
    if (auto icon = oZUtility::imageNamed(name))
      icons.emplace_back(std::move(*icon));
    else
      icons.emplace_back(std::string(name));
  }
  return addSegment(std::move(icons));
}

void KPBlurSubjectSettings::viewDidLoad() {
  // This pointer shares ownership with the panel but points at its delegate base.
  // shared_from_this() needs the panel to be held by a shared_ptr already, which is why this
  // cannot move into the constructor.
  const std::shared_ptr<oZSegmentedControlDelegate> self(
      std::static_pointer_cast<KPBlurSubjectSettings>(shared_from_this()),
      static_cast<oZSegmentedControlDelegate*>(this));
  // Only segments added by now are reached; one added later gets no delegate here.
  for (const auto& segment : segments_) segment->setDelegate(self);
  KPToolSettingsExtendedBase::viewDidLoad();
  updateSlider();
}

void KPBlurSubjectSettings::showOnly(const std::shared_ptr<plat::ui::View>& shown) {
  const auto slider = sliderView();
  if (slider) slider->setAlpha(shown ? 0 : 1);
  for (const auto& segment : segments_) segment->setAlpha(segment == shown ? 1 : 0);
}

void KPBlurSubjectSettings::showImageSegment() {
  if (!typeSegment_) return;
  showOnly(typeSegment_);
  typeSegment_->setSelectedSegmentIndex(storeIsForeground() ? 0 : 1);
}

void KPBlurSubjectSettings::applyImageSegment() {
  if (!typeSegment_) return;
  if (!mImageHasAlpha && typeSegment_->selectedSegmentIndex() == 1) {
    // Snapping back comes before the store is written, so the code below reads index 0 and stores
    // foreground.
    typeSegment_->setSelectedSegmentIndex(0);
    oZInfoView::showMessage(L(kNoMaskMessage));
  }
  store().setFinalChange(true);
  store().setValueForKey(plat::Value(typeSegment_->selectedSegmentIndex() == 0), foregroundKey_);
}

void KPBlurSubjectSettings::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  updateSettings();
  // Set after updateSettings, so that the host is notified with the final flag on whichever
  // section was applied.
  store().setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}
