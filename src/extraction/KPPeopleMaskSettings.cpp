/*
 * Builds a floating panel whose two switches and two sliders write to the app's shared mask
 * settings. show stores the panel in a process-wide slot, which keeps it alive while it is on
 * screen, and hide empties that slot once the fade has ended. loadView creates the controls and
 * keeps weak references to them; viewDidLoad then fills them from the settings and connects the
 * handlers. Both sliders report to one handler, which keeps the minimum score from exceeding the
 * maximum.
 */
#include "extraction/KPPeopleMaskSettings.h"

#include <chrono>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {

constexpr double kMargin = 16;
constexpr double kTitleHeight = 22;
constexpr double kSwitchScale = 0.8;
constexpr double kSliderHeight = 44;

// Returns a reference to the one stored pointer, so show can replace it and hide can clear it.
std::shared_ptr<KPPeopleMaskSettings>& slot() {
  static plat::ProcessCache<std::shared_ptr<KPPeopleMaskSettings>> panel;
  return *panel;
}

std::shared_ptr<KPMaskSettings> maskSettings() {
  return oZAppData::getAppData()->maskSettings();
}

std::shared_ptr<plat::ui::Label> captionLabel(const std::string& text, Rect frame, double size) {
  auto label = View::make<plat::ui::Label>(frame);
  label->setText(text);
  label->setFont(plat::graphics::Font::systemFont(size));
  label->setTextColor(Color::white(0.95));
  return label;
}

}  // namespace

void KPPeopleMaskSettings::show() {
  auto panel = ViewController::make<KPPeopleMaskSettings>();
  // This strong reference is what keeps the panel alive after show returns; the switch handlers
  // and the delayed slider correction hold only weak ones.
  slot() = panel;
  panel->showPanel();
}

std::shared_ptr<KPPeopleMaskSettings> KPPeopleMaskSettings::shared() {
  return slot();
}

void KPPeopleMaskSettings::loadView() {
  auto root = View::make<View>(Rect{{0, 0}, kSize});
  // The inset of 1 on each side leaves room for the border of width 1 that viewDidLoad draws on
  // the root.
  auto blur = View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark,
                                                     Rect{1, 1, kSize.width - 2, kSize.height - 2});
  root->addSubview(blur);
  visualEffectView_ = blur;

  root->addSubview(
      captionLabel(L("Automatic mask"), Rect{kMargin, 12, kSize.width - 2 * kMargin, kTitleHeight}, 17));
  // The order of these two calls decides which switch is which: addRow stores the first one as
  // cropSwitch_ and the second as mattingSwitch_. Swapping them would make each caption change the
  // other's setting.
  addRow(*root, "Find the object first", 46);
  addRow(*root, "Refine the edges", 86);

  const double sliderWidth = kSize.width - 2 * kMargin;
  root->addSubview(captionLabel(L("Minimum score"), Rect{kMargin, 126, sliderWidth, 18}, 13));
  auto minSlider = View::make<oZSlider>(Rect{kMargin, 142, sliderWidth, kSliderHeight});
  root->addSubview(minSlider);
  root->addSubview(captionLabel(L("Maximum score"), Rect{kMargin, 188, sliderWidth, 18}, 13));
  auto maxSlider = View::make<oZSlider>(Rect{kMargin, 204, sliderWidth, kSliderHeight});
  root->addSubview(maxSlider);
  // The members are weak because the root view owns the sliders as subviews; the root in turn is
  // handed to the controller by setView.
  minScoreSlider_ = minSlider;
  maxScoreSlider_ = maxSlider;
  setView(root);
}

void KPPeopleMaskSettings::addRow(View& root, const char* title, double y) {
  root.addSubview(captionLabel(L(title), Rect{kMargin, y, kSize.width - 2 * kMargin - 60, 31}, 15));
  auto toggle =
      View::make<plat::ui::Switch>(Rect{kSize.width - kMargin - plat::ui::Switch::kSize.width, y,
                                        plat::ui::Switch::kSize.width, plat::ui::Switch::kSize.height});
  toggle->setAccessibilityLabel(L(title));
  // The switch joins the view tree, which keeps it alive, so on the second call cropSwitch_ is no
  // longer expired and the new switch goes to mattingSwitch_.
  root.addSubview(toggle);
  (cropSwitch_.expired() ? cropSwitch_ : mattingSwitch_) = toggle;
}

void KPPeopleMaskSettings::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<KPPeopleMaskSettings>(shared_from_this());
  const auto& root = view();
  root->setBackgroundColor(Color::clear());
  root->setCornerRadius(8);
  root->setBorderColor(Color::white(0.5));
  root->setBorderWidth(1);
  root->setClipsToBounds(true);
  if (const auto blur = visualEffectView()) blur->setFrame(root->bounds().insetBy(1, 1));

  mTouchObserver_ = KPTouchObserver::create();
  mTouchObserver_->addObserveView(root);
  // The aliasing constructor shares ownership with self but points at the delegate base of this
  // object.
  mTouchObserver_->setDelegate(std::shared_ptr<KPTouchObserverDelegate>(self, this));

  const auto settings = maskSettings();
  const std::weak_ptr<KPPeopleMaskSettings> weakSelf = self;
  const Color tint = oZSettings::getSettings().getSchemeColorPrimary();
  // The settings store "disable" flags while the captions speak of doing something, so each switch
  // shows the negated flag. stateChanged negates it again when writing.
  for (const auto& [toggle, on] : {std::pair{cropSwitch(), !settings->peopleMaskDisableCrop()},
                                   std::pair{mattingSwitch(), !settings->peopleMaskDisableMatting()}}) {
    // The state is set before the handler is attached, so filling in a switch cannot run its own
    // handler.
    toggle->setOn(on);
    toggle->setOnTintColor(tint);
    toggle->setTransform(plat::AffineTransform::scaling(kSwitchScale, kSwitchScale));
    toggle->addTargetActionForControlEvents(
        this,
        [weakSelf](plat::ui::Control& sender) {
          // A strong capture here would form a cycle, as the panel owns the view tree, which owns
          // the switch and its handler.
          if (const auto panel = weakSelf.lock()) panel->stateChanged(sender);
        },
        plat::ui::ControlEventValueChanged);
  }
  const std::shared_ptr<oZSliderDelegate> asDelegate(self, static_cast<oZSliderDelegate*>(this));
  for (const auto& [slider, value] : {std::pair{minScoreSlider(), settings->peopleMaskMinScore()},
                                      std::pair{maxScoreSlider(), settings->peopleMaskMaxScore()}}) {
    slider->setDelegate(asDelegate);
    // The range of 0 to 1 is set before the value, so that the stored score is placed within the
    // right limits.
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    slider->setValue(value);
  }
}

void KPPeopleMaskSettings::showPanel() {
  // Wall-clock seconds since the epoch, recorded even when no screen is found below.
  mStartTime_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("KPPeopleMaskSettings: no top-most screen to show the panel on");
    return;
  }
  const auto& host = top->view();
  const plat::Size room = host->bounds().size;
  // Centres the panel in the host: in a room of 1024 x 768 its origin is (512 - 157, 384 - 129),
  // that is (355, 255).
  view()->setFrame(
      Rect{room.width / 2 - kSize.width / 2, room.height / 2 - kSize.height / 2, kSize.width, kSize.height});
  backgroundView_ = View::make<View>(host->bounds());
  backgroundView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  backgroundView_->setBackgroundColor(Color{0, 0, 0, 0.4});
  // The dimming view has to be added first so that the panel lies above it.
  host->addSubview(backgroundView_);
  host->addSubview(view());
  // Both views start invisible, which gives the animation below a state to fade in from.
  backgroundView_->setAlpha(0);
  view()->setAlpha(0);
  const auto background = backgroundView_;
  const auto panel = view();
  plat::ui::ViewAnimator::animateWithDuration(kFadeDuration, [background, panel] {
    background->setAlpha(1);
    panel->setAlpha(1);
  });
}

void KPPeopleMaskSettings::hide() {
  // The completion block captures this strong reference, so the panel outlives the fade even if
  // the slot has been given to another panel meanwhile.
  const auto self = std::static_pointer_cast<KPPeopleMaskSettings>(shared_from_this());
  const auto background = backgroundView_;
  const auto panel = view();
  plat::ui::ViewAnimator::animateWithDuration(
      kFadeDuration,
      [background, panel] {
        // The dimming view is null if showPanel never found a screen, hence the test here and in
        // the completion.
        if (background) background->setAlpha(0);
        panel->setAlpha(0);
      },
      [self, background, panel](bool) {
        if (background) background->removeFromSuperview();
        panel->removeFromSuperview();
        // A new panel may have been shown during the 0.3 second fade; the comparison keeps this
        // completion from dropping it.
        if (slot() == self) slot().reset();
      });
}

// The sender is ignored: both flags are rewritten from their switches, which leaves the untouched
// one at the value it shows.
void KPPeopleMaskSettings::stateChanged(plat::ui::Control&) {
  const auto settings = maskSettings();
  if (const auto toggle = cropSwitch()) settings->setPeopleMaskDisableCrop(!toggle->isOn());
  if (const auto toggle = mattingSwitch()) settings->setPeopleMaskDisableMatting(!toggle->isOn());
}

void KPPeopleMaskSettings::sliderValueChanged(oZSlider& slider, float) {
  const auto minSlider = minScoreSlider();
  const auto maxSlider = maxScoreSlider();
  if (!minSlider || !maxSlider) return;
  float minScore = minSlider->value();
  float maxScore = maxSlider->value();
  // The slider being moved gives way to the other one. With the maximum at 0.5, moving the minimum
  // to 0.7 stores 0.5 for both; with the minimum at 0.7, moving the maximum to 0.5 stores 0.7 for
  // both.
  if (minScore > maxScore) {
    if (&slider == minSlider.get())
      minScore = maxScore;
    else
      maxScore = minScore;
    slideBackTo(minScore, maxScore);
  }
  const auto settings = maskSettings();
  // The corrected pair is stored at once, so the settings hold an ordered range while the knob
  // still waits to slide back.
  settings->setPeopleMaskMinScore(minScore);
  settings->setPeopleMaskMaxScore(maxScore);
}

void KPPeopleMaskSettings::slideBackTo(float minScore, float maxScore) {
  const std::weak_ptr<KPPeopleMaskSettings> weakSelf =
      std::static_pointer_cast<KPPeopleMaskSettings>(shared_from_this());
  // The delay lets the knob rest where it was dropped before it moves. The panel may be closed in
  // that time, so the block holds it weakly and does nothing once it is gone.
  plat::DispatchQueue::main().after(kCorrectionDelay, [weakSelf, minScore, maxScore] {
    const auto panel = weakSelf.lock();
    if (!panel) return;
    if (const auto slider = panel->minScoreSlider()) slider->setValueAnimated(minScore, true);
    if (const auto slider = panel->maxScoreSlider()) slider->setValueAnimated(maxScore, true);
  });
}

void KPPeopleMaskSettings::touchedOutside(KPTouchObserver&) {
  // Without a superview the panel is not on screen, and a touch reported then must not start a
  // fade.
  if (view()->superview()) hide();
}
