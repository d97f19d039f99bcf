/*
 * Adds an automatic levels button to the shared levels panel and connects that panel to the store
 * and the current layer. The base class asks for the channel, its levels and the histogram image
 * through the overrides; loadView creates the button and viewDidLoad then styles and wires it, so
 * they must run in that order.
 */
#include "colortools/KPHistogramExtension.h"

#include <array>
#include <utility>

#include "colortools/oZAutoLevelHistogram.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kButtonWidth = 96;

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

}  // namespace

// The frame is narrowed by the button's width, leaving the right end of the top row free for it.
KPHistogramExtension::KPHistogramExtension() : KPLevelsPanel({kHeight, 2, kInner - kButtonWidth, 86}) {}
// Defined here, where oZAutoLevelHistogram is a complete type, as the unique_ptr member needs to
// delete it.
KPHistogramExtension::~KPHistogramExtension() = default;

void KPHistogramExtension::loadView() {
  KPLevelsPanel::loadView();
  autoButton_ = ui::View::make<ui::Button>(ui::ButtonType::Custom,
                                           Rect{kWidth - kInset - kButtonWidth, 0, kButtonWidth, 22});
  autoButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  autoButton_->setAccessibilityIdentifier("autoButton");
  view()->addSubview(autoButton_);
}

void KPHistogramExtension::viewDidLoad() {
  KPLevelsPanel::viewDidLoad();
  autoButton_->setTitleForState(L("Auto Level"), ui::ControlStateNormal);
  autoButton_->setBorderColor(Color::white(0.3));
  autoButton_->setBorderWidth(1);
  autoButton_->setCornerRadius(3);
  // The panel owns the button and the button owns this handler, so a strong pointer would form a
  // cycle and keep both alive. shared_from_this also requires the panel to be held by a shared_ptr
  // already.
  const std::weak_ptr<KPHistogramExtension> weakSelf =
      std::static_pointer_cast<KPHistogramExtension>(shared_from_this());
  autoButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto panel = weakSelf.lock()) panel->autoLevel();
      },
      ui::ControlEventTouchUpInside);
}

std::optional<int> KPHistogramExtension::currentChannel() const {
  return store().histogramCurrentChannel();
}

// Channel c's input levels are values 3c to 3c + 2, its output levels 12 + 2c
// and 13 + 2c.
KPLevelsPanel::ChannelLevels KPHistogramExtension::levelsOfChannel(int channel) const {
  // Channel 0 is the master, 1 to 3 are red, green and blue. Channel 2 reads values 6, 7, 8 and
  // then 16, 17, the same places KPHistogramFilter takes green from.
  const auto levels = store().histogramParams();
  const auto at = size_t(channel);
  return {levels[3 * at], levels[3 * at + 1], levels[3 * at + 2], levels[12 + 2 * at], levels[13 + 2 * at]};
}

void KPHistogramExtension::setLevelsOfChannel(int channel, const ChannelLevels& values) {
  auto levels = store().histogramParams();
  const auto at = size_t(channel);
  levels[3 * at] = values.low;
  levels[3 * at + 1] = values.mid;
  levels[3 * at + 2] = values.high;
  levels[12 + 2 * at] = values.outLow;
  levels[13 + 2 * at] = values.outHigh;
}

std::shared_ptr<KPMetalImage> KPHistogramExtension::histogramImage() const {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  return layer ? layer->editedImage() : nullptr;
}

void KPHistogramExtension::autoLevel() {
  // The analysis is kept for the panel's lifetime, so later presses give the same points even if
  // the layer changes. With no layer nothing is cached, and the next press tries again.
  if (!autoLeveler_) {
    const auto layer = oZAppData::getAppData()->getCurrentLayer();
    if (!layer) return;
    autoLeveler_ = std::make_unique<oZAutoLevelHistogram>();
    autoLeveler_->analyzeImage(layer->image());
    autoLeveler_->autoLevelHistgram();
  }
  const oZAutoLevelHistogram& a = *autoLeveler_;
  const std::array<std::pair<float, float>, 3> points{
      {{a.minRed(), a.maxRed()}, {a.minGreen(), a.maxGreen()}, {a.minBlue(), a.maxBlue()}}};
  setLevelsOfChannel(0, {});
  for (size_t k = 0; k < 3; ++k) {
    const auto [low, high] = points[k];
    // The middle point lies halfway between the ends: low 0.1 and high 0.7 give 0.4. The + 1 skips
    // the master channel.
    setLevelsOfChannel(int(k) + 1, {low, (low + high) * 0.5f, high, 0, 1});
  }
  syncSliders();
  report(true);
}
