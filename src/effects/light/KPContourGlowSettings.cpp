/*
 * Runs one panel for whichever parameter group the constructor is given. The colour stops are
 * copied out of the store on construction, edited in place through stops() and written back by
 * rampPainted(). The slider tabs keep no copy: sliderKey() turns the current tab into a store
 * name, updateSlider() loads that value and updateSettings() saves it.
 */
#include "effects/light/KPContourGlowSettings.h"

#include <cstdio>

#include "colortools/KPColorToolFilter.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/light/KPContourGlowGroup.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "uikit/oZSlider.h"

namespace {

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

// The tabs' store key index (into the group's keys), tab by tab.
constexpr int kKeyOfTab[] = {-1, 0, 2, 4, 1, 3};
// Indexed by tab like kKeyOfTab; the ramp tab's 0 is not used, as updateSlider() returns before
// reading it.
constexpr float kSliderScale[] = {0, 100, 100, 20, 100, 100};

}  // namespace

KPContourGlowSettings::KPContourGlowSettings(const KPContourGlowGroup& group) : group_(group) {
  const auto colors = group_.colors(store());
  const auto positions = group_.positions(store());
  // A null list leaves its vector empty.
  if (colors) colors_.assign(colors->begin(), colors->end());
  if (positions) positions_.assign(positions->begin(), positions->end());
}

KPContourGlowSettings::~KPContourGlowSettings() = default;

std::optional<std::vector<std::string>> KPContourGlowSettings::getSettingNames() {
  return std::vector<std::string>{L("Gradient"), L("Thickness"), L("Fade"),
                                  L("Count"),    L("Margin"),    L("Fill")};
}

KPAdjustStopsSettings::Stops KPContourGlowSettings::stops() const {
  return Stops{&colors_, &positions_};
}

void KPContourGlowSettings::viewDidLoad() {
  KPAdjustStopsSettings::viewDidLoad();
  loadStopEditor();
  longPressRecognizer()->setMinimumPressDuration(kLongPressDuration);
  const auto appData = oZAppData::getAppData();
  // The aliasing shared_ptr shares the panel's ownership but points at its oZAutorotateHandler
  // base. shared_from_this() needs an existing shared owner, so this cannot move to the
  // constructor.
  appData->registerAutorotateObject(std::shared_ptr<oZAutorotateHandler>(
      std::static_pointer_cast<KPContourGlowSettings>(shared_from_this()),
      static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
  updateSlider();
}

const char* KPContourGlowSettings::sliderKey() const {
  // The range test also keeps the ramp tab's -1 from becoming a huge index in the size_t cast.
  if (mCurrentCatagory <= kGradient || mCurrentCatagory > kFill) return nullptr;
  return group_.storeKeys[size_t(kKeyOfTab[mCurrentCatagory])];
}

void KPContourGlowSettings::updateSlider() {
  const auto slider = sliderView();
  if (!slider || !gradientPreview()) return;
  const char* key = sliderKey();
  showStopEditor(!key);
  slider->setAlpha(key ? 1 : 0);
  if (!key) return;
  slider->setMinValueMaxScaleBias(0, 1, kSliderScale[mCurrentCatagory], 0);
  slider->setValue(KPColorToolFilter::storeValue(key));
}

void KPContourGlowSettings::updateSettings() {
  const auto slider = sliderView();
  if (const char* key = sliderKey(); key && slider)
    store().setValueForKey(plat::Value(double(slider->value())), key);
}

// Maps 0 to 1 line and 1 to 20 lines; 0.25 gives 5.75, shown as 6.
std::string KPContourGlowSettings::lineCountText(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f", double(value) * 19 + 1);
  return text;
}

std::optional<std::string> KPContourGlowSettings::sliderFormatValue(oZSlider&, float value) {
  if (mCurrentCatagory == kCount) return lineCountText(value);
  return std::string();
}

void KPContourGlowSettings::tellTouchEnded() {
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPContourGlowSettings::rampPainted() {
  // New vectors are stored, narrowed to float, so later edits of the panel's own stops stay out of
  // the store until the next call.
  group_.setColors(store(), std::make_shared<std::vector<float>>(colors_.begin(), colors_.end()));
  group_.setPositions(store(), std::make_shared<std::vector<float>>(positions_.begin(), positions_.end()));
  // Without a painted image the stops are still saved and the group's ramp image stays as it was.
  if (image()) group_.setGradientImage(store(), KPMetalImage::createWithImage(*image()));
}
