/*
 * Builds an icon and caption cell with a glow image laid over the icon, and switches that glow on
 * and off. The views are made once in didMake, after the base class has finished its part; from
 * then on setShowGlowAnimation changes visibility and stops the timer. Each rotateImage call
 * advances an angle and an opacity kept in the cell and animates the glow view towards them.
 */
#include "kova/panels/KPSlidingStripCell.h"

#include "core/oZUtility.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimator.h"

using plat::AffineTransform;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr int64_t kFaceUp = 5;
constexpr double kGlowGrowth = 3;
constexpr double kGlowViewAlpha = 0.6;
constexpr double kGlowHigh = 0.8;
constexpr double kGlowLow = 0.5;
constexpr double kGlowTurnStep = 0.15;
constexpr double kGlowStepDelay = 1;
constexpr double kGlowStepDuration = 1;
constexpr int kImageTag = 1;

}  // namespace

KPSlidingStripCell::KPSlidingStripCell(Rect frame)
    : KPIconCaptionCell(frame, kFaceUp), glowView_(ui::View::make<ui::ImageView>()) {}

KPSlidingStripCell::~KPSlidingStripCell() {
  // Invalidates without clearing the slot, as the member is released right after the destructor
  // body.
  stopTimer(false);
}

void KPSlidingStripCell::didMake() {
  KPIconCaptionCell::didMake();
  setupCellViews();
}

void KPSlidingStripCell::setupCellViews() {
  buildIconCaptionViews(
      {.imageTop = 6, .imageHeightLoss = 25, .labelFromBottom = 19, .labelHeight = 13, .fontSize = 10});
  imageView()->setTag(kImageTag);
  // Has to follow buildIconCaptionViews, since it measures the icon's frame. The negative inset
  // makes the glow 3 larger on each side, so 6 wider and 6 higher than the icon.
  glowView_->setFrame(imageView()->frame().insetBy(-kGlowGrowth, -kGlowGrowth));
  glowView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  glowView_->setBackgroundColor(Color::clear());
  // The glow lies over the icon and would otherwise take its touches.
  glowView_->setUserInteractionEnabled(false);
  glowView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  if (auto glow = oZUtility::imageNamed("magicGlow")) glowView_->setImage(*glow);
  glowView_->setAlpha(kGlowViewAlpha);
  glowView_->setHidden(true);
  baseView()->addSubview(glowView_);
}

void KPSlidingStripCell::setShowGlowAnimation(bool show) {
  showGlowAnimation_ = show;
  glowView_->setHidden(!show);
  // Hiding drops the timer as well, while showing keeps the invalidated one in the slot.
  stopTimer(!show);
}

void KPSlidingStripCell::stopTimer(bool clear) {
  if (timer_) timer_->invalidate();
  if (clear) timer_.reset();
}

void KPSlidingStripCell::rotateImage() {
  angle_ += kGlowTurnStep;
  glowAlpha_ += glowDelta_;
  if (glowAlpha_ > kGlowHigh) {
    glowAlpha_ = kGlowHigh;
    glowDelta_ = -glowDelta_;
  } else if (glowAlpha_ < kGlowLow) {
    glowAlpha_ = kGlowLow;
    glowDelta_ = -glowDelta_;
  }
  // Copied to locals so that the animation block holds the glow view and not the cell.
  const auto glow = glowView_;
  const double angle = angle_;
  const double alpha = glowAlpha_;
  ui::ViewAnimator::animateWithDurationDelayOptions(
      kGlowStepDuration, {.delay = kGlowStepDelay, .curve = ui::AnimationCurve::Linear},
      [glow, angle, alpha] {
        glow->setTransform(AffineTransform::rotation(angle));
        glow->setAlpha(alpha);
      });
}
