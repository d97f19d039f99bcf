#include "adjust/KPAdjustLevelsExtension.h"

#include "adjust/KPAdjustTrackImages.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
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
constexpr double kKnob = oZTriSliderView::kKnobSize;

// Per chooser channel: the strip's far colour and the index of the
// adjustment's levels (red, green, blue, value).
constexpr std::array<oZRGBAColor, 4> kStripEnds{
    {{{255, 255, 255, 255}}, {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 160, 255, 255}}}};
constexpr std::array<size_t, 4> kLevelsIndex{3, 0, 1, 2};

std::shared_ptr<ui::Label> makeLabel(Rect frame) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setTextColor(Color::white(0.8));
  label->setFont(plat::graphics::Font::systemFont(13));
  return label;
}

}  // namespace

void KPAdjustLevelsExtension::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  inputLabel_ = makeLabel({kInset, 4, kInner, 18});
  histogramView_ = ui::View::make<oZHistogramView>(Rect{kInset, 24, kInner, 92});
  inputImageView_ = ui::View::make<ui::ImageView>(Rect{kInset + kKnob / 2, 120, kInner - kKnob, 8});
  trisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, 130, kInner, 30});
  outputLabel_ = makeLabel({kInset, 162, kInner, 18});
  bisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, 182, kInner, 30});
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           inputLabel_, histogramView_, inputImageView_, trisliderView_, outputLabel_, bisliderView_}) {
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(view);
  }
  setView(root);
}

void KPAdjustLevelsExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPAdjustLevelsExtension>(shared_from_this());
  const std::shared_ptr<oZTriSliderDelegate> asDelegate(self, static_cast<oZTriSliderDelegate*>(this));
  trisliderView_->setDelegate(asDelegate);
  bisliderView_->setDelegate(asDelegate);
  bisliderView_->setHideMiddleSlider(true);
  inputImageView_->setBorderWidth(1);
  inputImageView_->setBorderColor(Color::white(0.5));
  histogramView_->setBackgroundColor(Color::black(0.5));
  for (size_t k = 0; k < 4; ++k) strips_[k] = createImageFromColorToColor({{0, 0, 0, 255}}, kStripEnds[k]);
  inputLabel_->setText(L("Input Levels"));
  outputLabel_->setText(L("Output Levels"));
  const auto appData = oZAppData::getAppData();
  if (const auto stack = appData->getLayerStack(); stack && stack->numberOfLayers() > 0)
    mFlattenImage = compositeBeneath(*stack, stack->currentLayerIndex(), kCompositeSide);
}

std::shared_ptr<KPMetalImage> KPAdjustLevelsExtension::compositeBeneath(KPLayerStack& stack, int current,
                                                                        int longestSide) {
  std::vector<bool> hidden;
  for (int i = stack.numberOfLayers() - 1; i >= current; --i) {
    const auto layer = stack.layerAtIndex(i);
    hidden.push_back(layer && layer->hidden());
    if (layer) layer->setHidden(true);
  }
  auto flat = stack.getFlattenImageOfSizeIsBlackBackground(longestSide, true);
  size_t k = 0;
  for (int i = stack.numberOfLayers() - 1; i >= current; --i, ++k) {
    if (const auto layer = stack.layerAtIndex(i)) layer->setHidden(hidden[k]);
  }
  return flat;
}

// Puts the ends first, from a right knob at 1, so that no knob is clamped
// against the previous channel's knobs; the middle last, where it belongs.
void KPAdjustLevelsExtension::placeKnobs(oZTriSliderView& slider, float low, float mid, float high,
                                         bool withMiddle) {
  slider.setRightSliderValue(1);
  slider.setLeftSliderValue(low);
  slider.setRightSliderValue(high);
  if (withMiddle) slider.setMiddleSliderValue(mid);
}

oZImage KPAdjustLevelsExtension::createImageFromColorToColor(const oZRGBAColor& from, const oZRGBAColor& to) {
  return adjusttracks::horizontalRamp(from, to, 1);
}

void KPAdjustLevelsExtension::syncSliders() {
  auto* levels = dynamic_cast<KPLayerAdjustLevels*>(adjust().get());
  if (!levels || !isViewLoaded()) return;
  const int64_t channel = levels->currentChannel;
  KPLevelsTriplate in;
  KPLevelsPair out;
  if (channel >= 0 && channel < 4) {
    in = levels->inLevels[kLevelsIndex[size_t(channel)]];
    out = levels->outLevels[kLevelsIndex[size_t(channel)]];
    if (auto image = strips_[size_t(channel)].getUIImage()) inputImageView_->setImage(*image);
    shownStrip_ = int(channel);
  }
  placeKnobs(*trisliderView_, float(in.low), float(in.mid), float(in.high), true);
  placeKnobs(*bisliderView_, float(out.low), 0, float(out.high), false);
  updateHistogramView();
}

void KPAdjustLevelsExtension::updateHistogramView() {
  const auto* levels = dynamic_cast<const KPLayerAdjustLevels*>(adjust().get());
  if (!levels || !histogramView_) return;
  histogramView_->drawHistogramForImageAndChannels(mFlattenImage, int(levels->currentChannel));
}

void KPAdjustLevelsExtension::fillParams() {
  auto* levels = dynamic_cast<KPLayerAdjustLevels*>(adjust().get());
  if (!levels || levels->currentChannel < 0 || levels->currentChannel > 3) return;
  const size_t k = kLevelsIndex[size_t(levels->currentChannel)];
  levels->inLevels[k] = {double(trisliderView_->leftSliderValue()),
                         double(trisliderView_->middleSliderValue()),
                         double(trisliderView_->rightSliderValue())};
  levels->outLevels[k] = {double(bisliderView_->leftSliderValue()),
                          double(bisliderView_->rightSliderValue())};
}

void KPAdjustLevelsExtension::report(bool final) {
  fillParams();
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPAdjustLevelsExtension::sliderMovingKnobAtPosition(oZTriSliderView&, int, float) {
  report(false);
}

void KPAdjustLevelsExtension::sliderMovedKnobAtPosition(oZTriSliderView&, int, float) {
  report(true);
}
