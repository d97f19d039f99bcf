#include "colortools/KPHistogramExtension.h"

#include "adjust/KPAdjustLevelsExtension.h"
#include "colortools/oZAutoLevelHistogram.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/oZHistogramView.h"
#include "uikit/oZTriSliderView.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
constexpr double kInset = 15;
constexpr double kInner = kWidth - 2 * kInset;
constexpr double kButtonWidth = 96;
constexpr double kKnob = oZTriSliderView::kKnobSize;

// The far end of each channel's strip: master, red, green, blue.
constexpr std::array<oZRGBAColor, 4> kStripEnds{
    {{{255, 255, 255, 255}}, {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 160, 255, 255}}}};

std::shared_ptr<ui::Label> makeLabel(Rect frame) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setTextColor(Color::white(0.8));
  label->setFont(plat::graphics::Font::systemFont(13));
  return label;
}

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPHistogramExtension::KPHistogramExtension() = default;
KPHistogramExtension::~KPHistogramExtension() = default;

void KPHistogramExtension::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  inputLabel_ = makeLabel({kInset, 2, kInner - kButtonWidth, 18});
  autoButton_ = ui::View::make<ui::Button>(ui::ButtonType::Custom,
                                           Rect{kWidth - kInset - kButtonWidth, 0, kButtonWidth, 22});
  autoButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  autoButton_->setAccessibilityIdentifier("autoButton");
  histogramView_ = ui::View::make<oZHistogramView>(Rect{kInset, 24, kInner, 86});
  inputImageView_ = ui::View::make<ui::ImageView>(Rect{kInset + kKnob / 2, 114, kInner - kKnob, 8});
  trisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, 124, kInner, 30});
  outputLabel_ = makeLabel({kInset, 156, kInner, 18});
  bisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, 176, kInner, 30});
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           inputLabel_, histogramView_, inputImageView_, trisliderView_, outputLabel_, bisliderView_}) {
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(view);
  }
  root->addSubview(autoButton_);
  setView(root);
}

void KPHistogramExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPHistogramExtension>(shared_from_this());
  const std::shared_ptr<oZTriSliderDelegate> asDelegate(self, static_cast<oZTriSliderDelegate*>(this));
  trisliderView_->setDelegate(asDelegate);
  bisliderView_->setDelegate(asDelegate);
  bisliderView_->setHideMiddleSlider(true);
  inputImageView_->setBorderWidth(1);
  inputImageView_->setBorderColor(Color::white(0.5));
  histogramView_->setBackgroundColor(Color::black(0.5));
  for (size_t k = 0; k < 4; ++k)
    strips_[k] = KPAdjustLevelsExtension::createImageFromColorToColor({{0, 0, 0, 255}}, kStripEnds[k]);
  autoButton_->setTitleForState(L("Auto Level"), ui::ControlStateNormal);
  autoButton_->setBorderColor(Color::white(0.3));
  autoButton_->setBorderWidth(1);
  autoButton_->setCornerRadius(3);
  const std::weak_ptr<KPHistogramExtension> weakSelf = self;
  autoButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto panel = weakSelf.lock()) panel->autoLevel();
      },
      ui::ControlEventTouchUpInside);
  inputLabel_->setText(L("Input Levels"));
  outputLabel_->setText(L("Output Levels"));
}

void KPHistogramExtension::syncSliders() {
  if (!isViewLoaded()) return;
  const int c = store().histogramCurrentChannel();
  float low = 0, mid = 0.5f, high = 1, outLow = 0, outHigh = 1;
  if (c >= 0 && c <= 3) {
    const auto levels = store().histogramParams();
    const auto at = size_t(c);
    low = levels[3 * at];
    mid = levels[3 * at + 1];
    high = levels[3 * at + 2];
    outLow = levels[12 + 2 * at];
    outHigh = levels[13 + 2 * at];
    if (auto image = strips_[at].getUIImage()) inputImageView_->setImage(*image);
    shownStrip_ = c;
  }
  KPAdjustLevelsExtension::placeKnobs(*trisliderView_, low, mid, high, true);
  KPAdjustLevelsExtension::placeKnobs(*bisliderView_, outLow, 0, outHigh, false);
  updateHistogramView();
}

void KPHistogramExtension::fillParams() {
  const int c = store().histogramCurrentChannel();
  if (c < 0 || c > 3) return;
  const auto at = size_t(c);
  auto levels = store().histogramParams();
  levels[3 * at] = trisliderView_->leftSliderValue();
  levels[3 * at + 1] = trisliderView_->middleSliderValue();
  levels[3 * at + 2] = trisliderView_->rightSliderValue();
  levels[12 + 2 * at] = bisliderView_->leftSliderValue();
  levels[13 + 2 * at] = bisliderView_->rightSliderValue();
}

void KPHistogramExtension::updateHistogramView() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!histogramView_) return;
  histogramView_->drawHistogramForImageAndChannels(layer ? layer->editedImage() : nullptr,
                                                   store().histogramCurrentChannel());
}

void KPHistogramExtension::autoLevel() {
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
  auto levels = store().histogramParams();
  levels[0] = 0;
  levels[1] = 0.5f;
  levels[2] = 1;
  for (size_t k = 0; k < 3; ++k) {
    const auto [low, high] = points[k];
    levels[3 + 3 * k] = low;
    levels[4 + 3 * k] = (low + high) * 0.5f;
    levels[5 + 3 * k] = high;
  }
  for (size_t k = 12; k < 20; k += 2) {
    levels[k] = 0;
    levels[k + 1] = 1;
  }
  syncSliders();
  report(true);
}

// A released knob is a final change: left passing, the host's throttle could
// drop it and the apply would keep the last drag step's levels.
void KPHistogramExtension::report(bool final) {
  store().setFinalChange(final);
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPHistogramExtension::sliderMovingKnobAtPosition(oZTriSliderView&, int, float) {
  fillParams();
  report(false);
}

void KPHistogramExtension::sliderMovedKnobAtPosition(oZTriSliderView&, int, float) {
  fillParams();
  report(true);
}
