/*
 * Lays out the panel's views and carries values both ways between the sliders and the subclass
 * that stores the levels. syncSliders goes from store to screen: it asks for the current channel's
 * levels, places the knobs and redraws the strip and histogram. A knob event goes back: fillParams
 * reads both sliders and hands the five values over, then report tells the settings store and the
 * host. loadView builds the views that viewDidLoad wires up.
 */
#include "adjust/KPLevelsPanel.h"

#include "adjust/KPAdjustTrackImages.h"
#include "core/oZAppData.h"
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

constexpr double kKnob = oZTriSliderView::kKnobSize;
constexpr double kHistogramTop = 24;

// The far end of each channel's strip: master, red, green, blue.
constexpr std::array<oZRGBAColor, 4> kStripEnds{
    {{{255, 255, 255, 255}}, {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 160, 255, 255}}}};

std::shared_ptr<ui::Label> makeLabel(Rect frame) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setTextColor(Color::white(0.8));
  label->setFont(plat::graphics::Font::systemFont(13));
  return label;
}

}  // namespace

KPLevelsPanel::KPLevelsPanel(Layout layout) : layout_(layout) {}

KPLevelsPanel::~KPLevelsPanel() = default;

void KPLevelsPanel::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, getHeight()});
  // Everything under the histogram hangs from its lower edge: a height of 100 puts this at 124,
  // the strip at 128 and the output slider at 190 to 220, so the panel needs histogramHeight +
  // 120.
  const double below = kHistogramTop + layout_.histogramHeight;
  inputLabel_ = makeLabel({kInset, layout_.labelTop, layout_.labelWidth, 18});
  histogramView_ =
      ui::View::make<oZHistogramView>(Rect{kInset, kHistogramTop, kInner, layout_.histogramHeight});
  // Half a knob is cut from each side, so the strip's ends line up with the centres of knobs
  // sitting flush with the slider's ends.
  inputImageView_ = ui::View::make<ui::ImageView>(Rect{kInset + kKnob / 2, below + 4, kInner - kKnob, 8});
  trisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, below + 14, kInner, 30});
  outputLabel_ = makeLabel({kInset, below + 46, kInner, 18});
  bisliderView_ = ui::View::make<oZTriSliderView>(Rect{kInset, below + 66, kInner, 30});
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           inputLabel_, histogramView_, inputImageView_, trisliderView_, outputLabel_, bisliderView_}) {
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(view);
  }
  setView(root);
}

void KPLevelsPanel::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPLevelsPanel>(shared_from_this());
  // Shares ownership with self while pointing at the delegate base; a shared_ptr built from this
  // alone would be a second owner and delete the panel twice.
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
}

// Puts the ends first, from a right knob at 1, so that no knob is clamped
// against the previous channel's knobs; the middle last, where it belongs.
void KPLevelsPanel::placeKnobs(oZTriSliderView& slider, float low, float mid, float high, bool withMiddle) {
  // With knobs left at 0.1 and 0.3, and 0.6 and 0.9 wanted, a left knob set first would be held
  // back by the right one at 0.3; going 1, 0.6, 0.9 avoids that.
  slider.setRightSliderValue(1);
  slider.setLeftSliderValue(low);
  slider.setRightSliderValue(high);
  if (withMiddle) slider.setMiddleSliderValue(mid);
}

oZImage KPLevelsPanel::createImageFromColorToColor(const oZRGBAColor& from, const oZRGBAColor& to) {
  return adjusttracks::horizontalRamp(from, to, 1);
}

void KPLevelsPanel::syncSliders() {
  const auto channel = currentChannel();
  if (!channel || !isViewLoaded()) return;
  // These reset values are what a channel outside 0..3 shows; the strip then stays as it was.
  ChannelLevels levels;
  if (*channel >= 0 && *channel <= 3) {
    levels = levelsOfChannel(*channel);
    if (auto image = strips_[size_t(*channel)].getUIImage()) inputImageView_->setImage(*image);
    shownStrip_ = *channel;
  }
  placeKnobs(*trisliderView_, levels.low, levels.mid, levels.high, true);
  placeKnobs(*bisliderView_, levels.outLow, 0, levels.outHigh, false);
  updateHistogramView();
}

void KPLevelsPanel::fillParams() {
  const auto channel = currentChannel();
  // Without the range check, the reset values shown for an outside channel would be passed on as
  // its levels.
  if (!channel || *channel < 0 || *channel > 3) return;
  setLevelsOfChannel(*channel, {trisliderView_->leftSliderValue(), trisliderView_->middleSliderValue(),
                                trisliderView_->rightSliderValue(), bisliderView_->leftSliderValue(),
                                bisliderView_->rightSliderValue()});
}

void KPLevelsPanel::updateHistogramView() {
  const auto channel = currentChannel();
  if (!channel || !histogramView_) return;
  histogramView_->drawHistogramForImageAndChannels(histogramImage(), *channel);
}

void KPLevelsPanel::report(bool final) {
  // Set before the host is told, so the host finds the flag up to date. Which host call is made
  // depends on final alone, even when releaseIsFinalChange says no.
  oZAppData::getAppData()->featureSettings()->setFinalChange(final && releaseIsFinalChange());
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPLevelsPanel::sliderMovingKnobAtPosition(oZTriSliderView&, int, float) {
  fillParams();
  report(false);
}

void KPLevelsPanel::sliderMovedKnobAtPosition(oZTriSliderView&, int, float) {
  fillParams();
  report(true);
}
