/*
 * Builds a chooser over three colour sliders and turns their touches into parameter changes and
 * reports to the host. loadView makes the views, and viewDidLoad then gives them delegates,
 * labels, titles and track pictures. During a drag the other controls are hidden, updateParams
 * stores the values and the host hears of a change in progress; the end of the drag brings the
 * controls back and reports a final change.
 */
#include "adjust/KPAdjustColorSliderExtension.h"

#include "adjust/KPAdjustTrackImages.h"
#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
constexpr std::array<const char*, 3> kNames{"Red", "Green", "Blue"};
// Left end (value 0) and right end of each slider's ramp.
constexpr std::array<std::array<oZRGBAColor, 2>, 3> kRamps{{
    {{{{0, 255, 255, 255}}, {{255, 0, 0, 255}}}},
    {{{{255, 0, 255, 255}}, {{0, 255, 0, 255}}}},
    {{{{255, 255, 0, 255}}, {{0, 0, 255, 255}}}},
}};

// The flag is stored before the host is called, so the host finds it up to date. It is stored even
// when there is no host.
void tellHost(const std::shared_ptr<KPToolSettingsDelegate>& host, bool final) {
  oZAppData::getAppData()->featureSettings()->setFinalChange(final);
  if (host) final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

}  // namespace

void KPAdjustColorSliderExtension::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  segment_ = ui::View::make<oZSegmentedControl>(std::vector<oZSegmentedControl::Item>{},
                                                Rect{15, 10, 345, 36}, false);
  segment_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(segment_);
  for (size_t k = 0; k < 3; ++k) {
    // Rows are 44 apart and 40 high: they start at 56, 100 and 144, the first 10 below the
    // chooser, which ends at 46.
    const double y = 56 + 44 * double(k);
    labels_[k] = ui::View::make<ui::Label>(Rect{15, y, 62, 40});
    labels_[k]->setTextColor(plat::graphics::Color::white(0.85));
    labels_[k]->setFont(plat::graphics::Font::systemFont(14));
    sliders_[k] = ui::View::make<oZSlider>(Rect{80, y, 280, 40});
    sliders_[k]->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(labels_[k]);
    root->addSubview(sliders_[k]);
  }
  setView(root);
}

void KPAdjustColorSliderExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPAdjustColorSliderExtension>(shared_from_this());
  for (size_t k = 0; k < 3; ++k) {
    sliders_[k]->setDelegate(std::shared_ptr<oZSliderDelegate>(self, static_cast<oZSliderDelegate*>(this)));
    // The slider runs from 0 to 1 and its label shows (value - 0.5) * labelScale_. With a scale of
    // 200, 0 reads -100, 0.5 reads 0 and 0.75 reads 50.
    sliders_[k]->setMinValueMaxScaleBias(0, 1, labelScale_, -0.5f);
    sliders_[k]->setHideFractions(true);
    labels_[k]->setText(L(kNames[k]));
  }
  std::vector<oZSegmentedControl::Item> titles;
  for (const auto& title : titles_) titles.emplace_back(L(title));
  segment_->setItemsIsVertical(std::move(titles), false);
  segment_->setDelegate(
      std::shared_ptr<oZSegmentedControlDelegate>(self, static_cast<oZSegmentedControlDelegate*>(this)));
  segment_->setAlpha(1);
  segment_->setSelectedSegmentIndex(0);
  updateSliderImages();
}

// Each ramp runs from the complement to the colour itself, for example cyan to red on the first
// slider. If no picture comes out, the slider keeps the one it has.
void KPAdjustColorSliderExtension::updateSliderImages() {
  for (size_t k = 0; k < 3; ++k) {
    sliderImages_[k] = adjusttracks::horizontalRamp(kRamps[k][0], kRamps[k][1], 2);
    sliderImages_[k].forceDirty();
    if (auto image = sliderImages_[k].getUIImage()) sliders_[k]->setSliderImage(*image);
  }
}

// The callback gets a bare reference, so the slider is looked up by address to find the shared
// pointer that hideAllBut takes.
void KPAdjustColorSliderExtension::sliderValueWillChange(oZSlider& slider) {
  for (const auto& each : sliders_)
    if (each.get() == &slider) hideAllBut(each);
}

void KPAdjustColorSliderExtension::sliderValueChanging(oZSlider&, float) {
  // Values are stored before the host is told, so a redraw it starts sees the new ones.
  updateParams();
  tellHost(delegate(), false);
}

void KPAdjustColorSliderExtension::sliderValueChanged(oZSlider&, float) {
  // Undoes the hiding done in sliderValueWillChange. The parameters are written in
  // sliderValueChanging, not here.
  unhide();
  tellHost(delegate(), true);
}
