/*
 * Edits a selective colour adjustment with a ring-shaped angle and range control over a colour
 * circle, three vertical sliders and an invert button. Values travel as a snapshot: values()
 * copies the adjustment, updateParams overwrites what the controls show, and setValues stores it.
 * A drag first hides everything but the container, then writes and reports interim changes, and
 * finally unhides and reports the final one. Loading happens in two steps, with the angle control
 * added only in viewDidLoad.
 */
#include "adjust/KPAdjustSelectiveExtension.h"

#include <numbers>

#include "adjust/KPAdjustTrackImages.h"
#include "adjust/KPAngleRangeView.h"
#include "adjust/KPColorCircleView.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/LayoutCallbackView.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZVSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kNarrowest = 320;
constexpr double kWidest = 375;
constexpr double kNarrowed = 340;
constexpr double kCircleSide = 170;
constexpr double kSliderWidth = 40;

}  // namespace

void KPAdjustSelectiveExtension::loadView() {
  // The controller owns the root view, so the layout callback holds the controller weakly to avoid
  // a cycle.
  std::weak_ptr<KPAdjustSelectiveExtension> weakSelf =
      std::static_pointer_cast<KPAdjustSelectiveExtension>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame(Rect{0, 0, kWidth, kHeight});
  containerView_ = ui::View::make<ui::View>(Rect{0, 4, kWidth, kCircleSide + 6});
  containerView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  colorCircleView_ = ui::View::make<KPColorCircleView>(Rect{12, 3, kCircleSide, kCircleSide});
  containerView_->addSubview(colorCircleView_);
  for (size_t k = 0; k < 3; ++k) {
    // The sliders start at x 200, 245 and 290, so the last ends at 330, within the 375-point
    // container.
    sliders_[k] = ui::View::make<oZVSlider>(Rect{200 + 45 * double(k), 3, kSliderWidth, kCircleSide});
    containerView_->addSubview(sliders_[k]);
  }
  // The button starts at y 182, just below the container, which ends at 4 + 176 = 180. It is a
  // child of the root, so hiding all but the container can include it.
  invertCheckbox_ = ui::View::make<oZCheckButtonView>(Rect{20, kCircleSide + 12, 140, 30});
  root->addSubview(containerView_);
  root->addSubview(invertCheckbox_);
  setView(root);
}

void KPAdjustSelectiveExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPAdjustSelectiveExtension>(shared_from_this());
  containerView_->setBackgroundColor(plat::graphics::Color::clear());
  const std::weak_ptr<KPAdjustSelectiveExtension> weakSelf = self;
  invertCheckbox_->setCheckButtonNameCallbackHandler(
      L("Invert"),
      [weakSelf](oZCheckButtonView&) {
        if (const auto panel = weakSelf.lock()) panel->invert();
      },
      self);
  for (const auto& slider : sliders_) {
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    slider->setHideFractions(true);
    slider->setSnapAt(0.5f);
    // The pointer shares ownership with the panel but points at its delegate base, so no second
    // owner is created.
    slider->setDelegate(std::shared_ptr<oZVSliderDelegate>(self, static_cast<oZVSliderDelegate*>(this)));
  }
  angleRangeView_ = ui::View::make<KPAngleRangeView>(colorCircleView_->frame());
  angleRangeView_->setAutoresizingMask(colorCircleView_->autoresizingMask());
  angleRangeView_->setDelegate(
      std::shared_ptr<KPAngleRangeDelegate>(self, static_cast<KPAngleRangeDelegate*>(this)));
  // The angle control covers the circle's exact frame and must lie above it to be seen over the
  // colours; the sliders are then brought in front of both.
  containerView_->insertSubviewAboveSubview(angleRangeView_, colorCircleView_);
  for (const auto& slider : sliders_) containerView_->bringSubviewToFront(slider);
  updateSliderImages();
}

KPLayerAdjustSelective* KPAdjustSelectiveExtension::kind() const {
  return dynamic_cast<KPLayerAdjustSelective*>(adjust().get());
}

// Nothing is returned when the current adjustment is of another kind, and callers skip their
// update.
std::optional<KPAdjustSelectiveExtension::Values> KPAdjustSelectiveExtension::values() const {
  const auto* selective = kind();
  if (!selective) return std::nullopt;
  return Values{selective->angle,      selective->range,     selective->hue,
                selective->saturation, selective->intensity, selective->invert};
}

void KPAdjustSelectiveExtension::setValues(const Values& values) {
  if (auto* selective = kind()) {
    selective->angle = values.angle;
    selective->range = values.range;
    selective->hue = values.hue;
    selective->saturation = values.saturation;
    selective->intensity = values.intensity;
    selective->invert = values.invert;
  }
}

void KPAdjustSelectiveExtension::showDial() {
  // A layout pass can come before viewDidLoad has made the angle control, hence the null check.
  // The stored angle is a fraction of a turn and the control takes radians, so 0.25 becomes pi /
  // 2; the range passes through unscaled.
  if (const auto v = values(); v && angleRangeView_) {
    angleRangeView_->setAngle(v->angle * kTurn);
    angleRangeView_->setRange(v->range);
  }
}

void KPAdjustSelectiveExtension::viewDidLayoutSubviews() {
  showDial();
  if (!containerView_) return;
  Rect frame = containerView_->frame();
  // A container of 320 points or less keeps its frame. Otherwise a width of 360 becomes 340 and
  // one of 414 becomes 375, which in a view 414 wide is centred at x = 19.5.
  if (frame.size.width <= kNarrowest) return;
  frame.size.width = frame.size.width > kWidest ? kWidest : kNarrowed;
  frame.origin.x = (view()->bounds().size.width - frame.size.width) / 2;
  containerView_->setFrame(frame);
}

void KPAdjustSelectiveExtension::updateSliderImages() {
  sliderImages_ = {adjusttracks::hueTrack(), adjusttracks::saturationTrack(), adjusttracks::intensityTrack()};
  // The images match the sliders by index: hue, saturation, intensity. A track that yields no
  // image leaves its slider's picture as it was.
  for (size_t k = 0; k < 3; ++k) {
    sliderImages_[k].forceDirty();
    if (auto image = sliderImages_[k].getUIImage()) sliders_[k]->setSliderImage(*image);
  }
}

void KPAdjustSelectiveExtension::syncSliders() {
  const auto v = values();
  // The controls do not exist before the view is loaded, so this check has to precede any use of
  // them.
  if (!v || !isViewLoaded()) return;
  intensitySlider()->setValue(float(v->intensity));
  saturationSlider()->setValue(float(v->saturation));
  hueSlider()->setValue(float(v->hue));
  showDial();
  invertCheckbox_->setChecked(v->invert);
}

void KPAdjustSelectiveExtension::updateParams() {
  // Starting from the stored values preserves invert, which is not read from its button here.
  auto v = values();
  if (!v) return;
  v->saturation = double(saturationSlider()->value());
  v->hue = double(hueSlider()->value());
  v->intensity = double(intensitySlider()->value());
  v->range = angleRangeView_->range();
  double angle = angleRangeView_->angle();
  // A negative angle is moved up by one turn before it is stored as a fraction: -pi / 2 becomes 3
  // pi / 2, stored as 0.75. One turn is enough only for angles no lower than -2 pi.
  if (angle < 0) angle += kTurn;
  v->angle = angle / kTurn;
  setValues(*v);
}

void KPAdjustSelectiveExtension::hideBackground() {
  hideAllBut(containerView_);
}

void KPAdjustSelectiveExtension::invert() {
  if (auto v = values()) {
    v->invert = invertCheckbox_->checked();
    setValues(*v);
  }
  // Reported as final at once, because a tap has no interim stage; the delegate is told even when
  // there was no adjustment to write.
  tellHost(true);
}

void KPAdjustSelectiveExtension::tellHost(bool final) {
  // Interim and final changes go to different delegate methods, so each caller must pass the stage
  // its gesture has reached.
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}

void KPAdjustSelectiveExtension::sliderValueWillChange(oZVSlider&) {
  hideAllBut(containerView_);
}

void KPAdjustSelectiveExtension::sliderValueChanging(oZVSlider&, float) {
  updateParams();
  tellHost(false);
}

void KPAdjustSelectiveExtension::sliderValueChanged(oZVSlider&, float) {
  unhide();
  tellHost(true);
}

void KPAdjustSelectiveExtension::angleWillChange(KPAngleRangeView&) {
  hideAllBut(containerView_);
}

void KPAdjustSelectiveExtension::angleChanging(KPAngleRangeView&, double) {
  updateParams();
  tellHost(false);
}

void KPAdjustSelectiveExtension::angleChanged(KPAngleRangeView&, double) {
  // The angle and range are written once more on release, so the final report covers the position
  // where the drag ended.
  updateParams();
  unhide();
  tellHost(true);
}
