/*
 * Blurs, shrinks or expands the current layer's mask with a live result. Showing the panel
 * registers it with the render loop and queues a snapshot of the layer's image; the blur sliders
 * queue blur tasks that runRenderLoop picks up. Each blur goes from the snapshot into mBlurTarget,
 * whose alpha is then copied to the layer. Shrinking rewrites the snapshot itself and blurs again
 * from it. Hiding commits the resulting alpha as the layer's mask and only then releases the
 * working images.
 */
#include "maskscreens/oZMaskBlurViewController.h"

#include <cmath>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

using plat::AffineTransform;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::View;
namespace ui = plat::ui;

namespace {

// Selects the fourth channel alone, so copies into the layer change its alpha and leave its
// colours as they are.
constexpr int kAlphaChannelBit = 8;
constexpr uint32_t kReadWriteTarget = 7;
constexpr double kRowHeight = 30;
constexpr double kLabelHeight = 18;
constexpr double kSide = 12;
constexpr Color kBackground{0, 0, 0, 0.6};

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

double nowSeconds() {
  return plat::RunLoop::main().clock()->now();
}

void requestRender() {
  if (const auto canvas = KPDataUIInterface::getDataUIInterface()) canvas->setNeedsRender(true);
}

// Packs the alpha of four-byte pixels into one byte each: pixel 2 is read from byte 4 * 2 + 3 =
// 11.
std::shared_ptr<oZImage8Bit> alphaOf(const oZImage& pixels) {
  auto alpha = std::make_shared<oZImage8Bit>(
      Size{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())});
  const size_t count = static_cast<size_t>(pixels.width()) * static_cast<size_t>(pixels.height());
  const uint8_t* in = pixels.pixelArray();
  uint8_t* out = alpha->pixelBuffer();
  for (size_t i = 0; i < count; ++i) out[i] = in[4 * i + 3];
  return alpha;
}

}  // namespace

oZMaskBlurViewController::oZMaskBlurViewController()
    : fastBlurSupported_(oZCommon::isFastBlurSupported()), mBlurTool(std::make_shared<KPBlurTool>()) {}

oZMaskBlurViewController::~oZMaskBlurViewController() = default;

// The second slider is the coarse one: 0.5 and 0.1 give 5 + 20 = 25, and both at 1 give 210.
float oZMaskBlurViewController::blurRadiusFor(float blur, float moreBlur) {
  return 10.0F * blur + 200.0F * moreBlur;
}

// A radius below 0.5 counts as no blur, the same limit blurMask and commitBlur use. A blur slider
// at 0.04 gives 0.4, so alone it is no change.
bool oZMaskBlurViewController::changeTestFor(float radius, float shrinkValue) {
  return radius >= 0.5F || oZMaskShrinkExpand::shrinkChanged(shrinkValue);
}

// Needs the sliders, which exist only once viewDidLoad has run.
float oZMaskBlurViewController::getBlurRadius() const {
  return blurRadiusFor(sliderBlur_->value(), sliderMoreBlur_->value());
}

bool oZMaskBlurViewController::hasChanges() const {
  return changeTestFor(getBlurRadius(), sliderShrink_->value());
}

Size oZMaskBlurViewController::getSize() const {
  return {static_cast<double>(oZCommon::getiPhoneWidth()),
          appData()->isClassicVersion() ? kClassicHeight : kHeight};
}

// ---- Views

std::shared_ptr<ui::Label> oZMaskBlurViewController::makeLabel(Rect frame, const char* text) {
  auto label = View::make<ui::Label>(frame);
  label->setText(L(text));
  label->setTextColor(Color::white(0.9));
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  view()->addSubview(label);
  return label;
}

std::shared_ptr<oZSlider> oZMaskBlurViewController::makeSlider(Rect frame, float bias) {
  auto slider = View::make<oZSlider>(frame);
  slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // The cast goes down to this class first, as the delegate interface is reached from there.
  slider->setDelegate(std::static_pointer_cast<oZSliderDelegate>(
      std::static_pointer_cast<oZMaskBlurViewController>(shared_from_this())));
  slider->setMinValueMaxScaleBias(0, 1, 100, bias);
  view()->addSubview(slider);
  return slider;
}

void oZMaskBlurViewController::loadView() {
  const Size size = getSize();
  setView(View::make<View>(Rect{0, 0, size.width, size.height}));
}

void oZMaskBlurViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const Size size = getSize();
  const double width = size.width - 2 * kSide;
  mContainerView = View::make<View>(Rect{0, 0, size.width, size.height});
  mContainerView->setBackgroundColor(Color::clear());
  mContainerView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mBlurView = View::make<ui::VisualEffectView>(std::nullopt, mContainerView->bounds());
  mBlurView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mContainerView->addSubview(mBlurView);
  view()->addSubview(mContainerView);
  view()->setBackgroundColor(kBackground);
  labelBlur_ = makeLabel({kSide, 8, width, kLabelHeight}, "Blur edges radius");
  sliderBlur_ = makeSlider({kSide, 8 + kLabelHeight, width, kRowHeight}, 0);
  labelMoreBlur_ = makeLabel({kSide, 60, width, kLabelHeight}, "More blur");
  sliderMoreBlur_ = makeSlider({kSide, 60 + kLabelHeight, width, kRowHeight}, 0);
  sliderMoreBlur_->setValue(0);
  shrinkLabel_ = makeLabel({kSide, 120, width / 2, kLabelHeight}, "Shrink mask");
  expandLabel_ = makeLabel({kSide + width / 2, 120, width / 2, kLabelHeight}, "Expand mask");
  expandLabel_->setTextAlignment(plat::graphics::TextAlignment::Right);
  sliderShrink_ = makeSlider({kSide, 120 + kLabelHeight, width, kRowHeight}, -0.5F);
  // The middle is the neutral position: lower values shrink the mask and higher ones expand it.
  sliderShrink_->setValue(0.5F);
  // The classic version hides these controls but still creates them, because the radius and change
  // tests read their values. At 0 and 0.5 they add nothing.
  if (appData()->isClassicVersion()) {
    for (const auto& hidden : std::initializer_list<std::shared_ptr<View>>{
             labelMoreBlur_, sliderMoreBlur_, sliderShrink_, shrinkLabel_, expandLabel_})
      hidden->setAlpha(0);
  }
}

// ---- Show and hide

bool oZMaskBlurViewController::showHideSettings() {
  const bool started = isShown_ ? hideSettings() : showSettings();
  // The state flips only when an animation really started, so a call refused in mid-animation does
  // not put it out of step with the screen.
  if (started) isShown_ = !isShown_;
  return started;
}

bool oZMaskBlurViewController::showSettings() {
  if (mIsAnimating) return false;
  const auto top = oZUtility::topMostController();
  if (!top) return false;
  oZAppCoverView::freezeUI();
  // Called for its side effect: it loads the view, so the sliders exist before they are reset
  // below.
  view();
  sliderBlur_->setValue(0);
  sliderShrink_->setValue(0.5F);
  mLastBlurRadius = 0;
  // Queued before registering, so the first render pass already finds the snapshot task.
  currentTask_ = kTaskSnapshot;
  const auto self = std::static_pointer_cast<oZMaskBlurViewController>(shared_from_this());
  appData()->registerRenderObject(std::static_pointer_cast<KPRenderLoop>(self));
  mIsAnimating = true;
  const auto& host = top->view();
  const auto bars = KPDataUIInterface::getDataUIInterface();
  const Size size = getSize();
  const Rect bounds = host->bounds();
  // Sits just above the bottom bars: a host 800 high, a panel of 200 and bars of 50 and 30 give
  // 800 - 200 - 80 = 520.
  const double y =
      bounds.height() - size.height - (bars ? bars->bottomBarHeight() + bars->bottomStripHeight() : 0);
  const double x = oZCommon::isInterfaceiPhone() ? 0 : bounds.width() / 2 - size.width / 2;
  // Hiding leaves the transform at identity, so this frame is the unscaled one; the scaling for
  // the animation has to come after it.
  view()->setFrame({x, y, size.width, size.height});
  host->addSubview(view());
  view()->setAlpha(0);
  view()->setTransform(AffineTransform::scaling(kShrunkScale, kShrunkScale));
  mBlurView->setEffect(ui::BlurEffectStyle::Dark);
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(1);
        self->view()->setTransform(AffineTransform{});
      },
      [self](bool) {
        // Until this runs, both showSettings and hideSettings refuse to start, which keeps the two
        // animations from overlapping.
        self->mIsAnimating = false;
        self->view()->setTransform(AffineTransform{});
        oZAppCoverView::unfreezeUI();
      });
  return true;
}

bool oZMaskBlurViewController::hideSettings() {
  if (mIsAnimating) return false;
  oZAppCoverView::freezeUI();
  mIsAnimating = true;
  view()->setTransform(AffineTransform{});
  mBlurView->setEffect(std::nullopt);
  const auto self = std::static_pointer_cast<oZMaskBlurViewController>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(0);
        self->view()->setTransform(AffineTransform::scaling(kShrunkScale, kShrunkScale));
      },
      [self](bool) {
        self->mIsAnimating = false;
        self->view()->setTransform(AffineTransform{});
        // The commit reads the snapshot and the blur target, which dismantle releases, so this
        // order must stay.
        self->commitBlurIfNeeded();
        self->dismantle();
        oZAppCoverView::unfreezeUI();
      });
  return true;
}

void oZMaskBlurViewController::dismantle() {
  appData()->unregisterRenderObject(this);
  // The check avoids loading a view merely to remove it.
  if (isViewLoaded()) view()->removeFromSuperview();
  mSourceImage.reset();
  mBlurInput.reset();
  mBlurTarget.reset();
}

// ---- Render loop

void oZMaskBlurViewController::runRenderLoop() {
  // Takes the task and clears the slot in one atomic step, so a request arriving during the work
  // below stays for the next pass.
  const int task = currentTask_.exchange(kTaskNone);
  if (task == kTaskSnapshot) takeSnapshot();
  if (task == kTaskLiveBlur) blurMask(true);
}

void oZMaskBlurViewController::takeSnapshot() {
  const auto layer = appData()->getCurrentLayer();
  if (!layer || !layer->image()) return;
  // A copy is needed because the layer's own alpha gets overwritten. Each blur starts from this
  // copy, so successive blurs do not add up.
  mSourceImage = layer->image()->createDuplicate();
  // Drops the shrink input of an earlier snapshot; shrinkOrExpand then takes a new one from this
  // image.
  mShrink.release();
}

// ---- Blur

void oZMaskBlurViewController::blurMask(bool live) {
  if (!mSourceImage) return;
  const float radius = getBlurRadius();
  // Too small to blur, so the snapshot's alpha goes back to the layer instead.
  if (radius < 0.5F) {
    revertBlur();
    return;
  }
  if (live) {
    const double now = nowSeconds();
    // Skipped calls leave the recorded time alone, so a steady stream of slider steps cannot put
    // the next blur off for ever.
    if (now - lastBlurTime_ < kLiveBlurInterval) return;
    lastBlurTime_ = now;
  }
  if (radius == mLastBlurRadius) return;
  // The direct path finishes before returning, which shrinkOrExpand needs because it marks the
  // layer changed right afterwards.
  if (!live) {
    doBlurMask();
    doApplyMask();
    return;
  }
  const std::weak_ptr<oZMaskBlurViewController> weak =
      std::static_pointer_cast<oZMaskBlurViewController>(shared_from_this());
  // The blur runs in the background and the layer is changed on the main queue. Both steps hold
  // the controller weakly and do nothing once it has gone.
  appData()->backgroundQueue().async([weak] {
    const auto self = weak.lock();
    if (!self) return;
    self->doBlurMask();
    plat::DispatchQueue::main().async([weak] {
      if (const auto owner = weak.lock()) owner->doApplyMask();
    });
  });
}

void oZMaskBlurViewController::doBlurMask() {
  const auto source = mSourceImage;
  if (!source) return;
  const Size working = oZUtility::getMaxSizeForMaxDimArbitrarySize(kBlurMaxSide, source->size());
  // The scaled input is reused while its size stays the same. New pixels of equal size go
  // unnoticed here, so whoever changes the snapshot must reset mBlurInput.
  if (!mBlurInput || mBlurInput->size() != working) {
    auto input = KPMetalImage::createWithSize(working);
    input->copyImageWaitUntilCompleted(source, true);
    mBlurTarget = KPMetalImage::createWithSizeAndUsage(working, kReadWriteTarget);
    mBlurInput = std::move(input);
  }
  const float radius = getBlurRadius();
  mLastBlurRadius = radius;
  if (!fastBlurSupported_) {
    mBlurTool->blurImageBlurRadiusOnTarget(mBlurInput, radius, mBlurTarget);
    return;
  }
  // Every wait needs one signal: the early return gives it when there is no command buffer,
  // otherwise the completion handler does.
  inFlightSemaphore_->wait();
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  if (!commandBuffer) {
    inFlightSemaphore_->signal();
    return;
  }
  commandBuffer->setLabel("oZMaskBlur");
  commandBuffer->addCompletedHandler(
      [semaphore = inFlightSemaphore_](plat::gpu::CommandBuffer&) { semaphore->signal(); });
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mBlurInput, radius, mBlurTarget, commandBuffer);
  commandBuffer->commit();
  // doApplyMask copies from the target next, so the GPU has to be done with it.
  commandBuffer->waitUntilCompleted();
}

void oZMaskBlurViewController::doApplyMask() {
  const auto layer = appData()->getCurrentLayer();
  if (!layer || !mBlurTarget) return;
  layer->image()->copyChannelsChannelsWaitUntilCompleted(mBlurTarget, kAlphaChannelBit, true);
  // The half image can be the same object as the full one; the test avoids copying twice.
  if (const auto half = layer->halfImage(); half && half != layer->image())
    half->copyChannelsChannelsWaitUntilCompleted(mBlurTarget, kAlphaChannelBit, true);
  mMaskBlurred = true;
  isDirty_ = true;
  // The half image was written directly above, so it needs no refresh.
  markLayerChanged(false);
}

void oZMaskBlurViewController::revertBlur() {
  // The flag says the layer's alpha differs from what was last restored; without it there is
  // nothing to put back.
  if (!mMaskBlurred) return;
  const auto layer = appData()->getCurrentLayer();
  if (!layer || !mSourceImage) return;
  layer->image()->copyChannelsChannelsWaitUntilCompleted(mSourceImage, kAlphaChannelBit, true);
  mMaskBlurred = false;
  // Only the full image was restored, so the layer is asked to refresh what it derives from it.
  markLayerChanged(true);
}

void oZMaskBlurViewController::markLayerChanged(bool refreshHalf) const {
  if (const auto layer = appData()->getCurrentLayer()) {
    layer->setThumbnailNeedsUpdate(true);
    layer->setShadowSourceModified(true);
    if (refreshHalf) layer->drawCompletedOnLayer();
  }
  oZMaskTool::maskModified();
  requestRender();
}

// ---- Sliders

void oZMaskBlurViewController::fadeBackdrop(bool faded) {
  view()->setBackgroundColor(faded ? Color::clear() : kBackground);
  const auto container = mContainerView;
  // The label is a child of the main view, not of the container, so it has to be faded separately.
  const auto label = labelBlur_;
  ui::ViewAnimator::animateWithDuration(kAnimationDuration, [container, label, faded] {
    container->setAlpha(faded ? 0 : 1);
    label->setAlpha(faded ? 0 : 1);
  });
}

void oZMaskBlurViewController::sliderValueWillChange(oZSlider&) {
  fadeBackdrop(true);
}

void oZMaskBlurViewController::sliderValueChanging(oZSlider& slider, float) {
  // Only queues the work, so many steps between two render passes lead to one blur. The shrink
  // slider is left out and acts on release.
  if (&slider == sliderBlur_.get() || &slider == sliderMoreBlur_.get()) currentTask_ = kTaskLiveBlur;
}

void oZMaskBlurViewController::sliderValueChanged(oZSlider& slider, float) {
  if (&slider == sliderShrink_.get()) {
    runShrinkBehindCover();
    return;
  }
  currentTask_ = kTaskLiveBlur;
  fadeBackdrop(false);
}

void oZMaskBlurViewController::runShrinkBehindCover() {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Processing..."), true);
  fadeBackdrop(false);
  const std::weak_ptr<oZMaskBlurViewController> weak =
      std::static_pointer_cast<oZMaskBlurViewController>(shared_from_this());
  // The delay returns control to the main queue, giving the cover a chance to appear before the
  // shrink occupies that queue.
  plat::DispatchQueue::main().after(kShrinkDelay, [weak] {
    if (const auto self = weak.lock()) self->shrinkOrExpand();
    // Outside the test on purpose: the cover has to go even if the controller no longer exists.
    oZAppCoverView::uncover();
  });
}

void oZMaskBlurViewController::shrinkOrExpand() {
  if (!mSourceImage) return;
  const auto pixels = mSourceImage->getPixelRepresentation();
  if (!pixels) return;
  // The input is taken once per snapshot, because the snapshot is overwritten below. Going from
  // 0.3 to 0.7 thus expands the original mask, not the shrunken one.
  if (!mShrink.hasInput()) mShrink.setInputFromSource(*pixels);
  const float value = sliderShrink_->value();
  mShrink.applyTo(*pixels, oZMaskShrinkExpand::kernelSize(value), value >= 0.5F);
  mSourceImage->updateTexture(*pixels);
  // Must be set before blurMask: with a radius below 0.5 that call ends in revertBlur, which
  // copies the new snapshot to the layer only when this flag is set.
  mMaskBlurred = true;
  // Forces the next blur to read the changed snapshot.
  mBlurInput.reset();
  // Keeps blurMask from skipping the work because the radius is unchanged.
  mLastBlurRadius = 0;
  isDirty_ = true;
  blurMask(false);
  markLayerChanged(true);
}

// ---- Commit

void oZMaskBlurViewController::commitBlurIfNeeded() {
  // Work must have been done and the sliders must still ask for a change; dragging back to neutral
  // commits nothing.
  if (isDirty_ && hasChanges()) commitBlur();
}

void oZMaskBlurViewController::commitBlur() {
  const float radius = getBlurRadius();
  // Without a blur the snapshot is the result, as it already holds any shrink or expand.
  const auto stored = radius >= 0.5F ? mBlurTarget : mSourceImage;
  const auto pixels = stored ? stored->getPixelRepresentation() : nullptr;
  // Leaves the dirty flag set, since nothing was committed.
  if (!pixels) return;
  oZMaskTool::commitWholeLayerMask(alphaOf(*pixels));
  if (const auto canvas = KPDataUIInterface::getDataUIInterface())
    if (const auto controller = canvas->viewController()) controller->updateCurrentLayerInStackView();
  if (radius >= 0.5F)
    plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", "Mask Blur"}}));
  // The exact comparison works because 0.5 has an exact float value and the slider is reset to it.
  if (sliderShrink_->value() != 0.5F)
    plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", "Mask Shrink/Expand"}}));
  isDirty_ = false;
}
