/*
 * Runs the picker panel and its eyedropper. Colours from the embedded rainbow panel and from the
 * eyedropper both pass through colorChanged, which informs the delegate and repaints the new
 * swatch. An eyedropper gesture goes from touchesBeganWithEvent through the fade to fadeOutEnded,
 * which takes the screenshot and sets isPickingColor_; moves and the lift read colours from that
 * screenshot, and showSelf ends the gesture. Since the finger can lift during the fade,
 * pickerCancelled_ carries that news to fadeOutEnded.
 */
#include "uikit/KPColorPicker.h"

#include <cmath>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZNamedColors.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZRainbowColorViewController.h"
#include "uikit/oZRoundMagnifierView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The interface file's layout: a column of the old swatch, the new swatch
// and the eyedropper handle at the left, the rainbow panel beside it.
constexpr double kColumnX = 6;
constexpr double kSwatchSide = 44;
// 44 + 2 * 6 = 56 points, which is also where the rainbow panel's container begins.
constexpr double kColumnWidth = kSwatchSide + 2 * kColumnX;
constexpr double kSwatchGap = 12;

// Scales bytes to 0..1 and forces the result opaque, whatever the fourth byte holds.
Color swatchColor(const oZRGBAColor& color) {
  return {color.color[0] / 255.0, color.color[1] / 255.0, color.color[2] / 255.0, 1};
}

void styleSwatch(View& view) {
  view.setCornerRadius(3);
  view.setBorderColor(Color::white(0.4));
  view.setBorderWidth(0.5);
}

// Orientation 1 is upright and 3 a quarter turn; any other value gets the opposite quarter turn.
plat::AffineTransform transformFor(int64_t orientation) {
  if (orientation == 1) return plat::AffineTransform::identity();
  return plat::AffineTransform::rotation(orientation == 3 ? std::numbers::pi / 2 : -std::numbers::pi / 2);
}

}  // namespace

// The preview and the loupe are subviews of the top-most screen, not of the panel, so they would
// stay on screen if they were not removed here.
KPColorPicker::~KPColorPicker() {
  if (auto preview = colorPreview_.lock()) preview->removeFromSuperview();
  if (auto loupe = loup_.lock()) loupe->removeFromSuperview();
}

// The column's squares start at y = 8, 64 and 120, and the last ends at 164, inside the 180-point
// panel. The width of 375 is provisional: showing the panel sets the real one, and the container's
// flexible mask lets it follow.
void KPColorPicker::loadView() {
  auto root = View::make<View>(Rect{0, 0, 375, kPanelHeight});
  root->setBackgroundColor(Color{0.16, 0.16, 0.18, 1});
  double y = 8;
  colorViewOld_ = View::make<View>(Rect{kColumnX, y, kSwatchSide, kSwatchSide});
  y += kSwatchSide + kSwatchGap;
  colorViewNew_ = View::make<View>(Rect{kColumnX, y, kSwatchSide, kSwatchSide});
  y += kSwatchSide + kSwatchGap;
  colorPickerView_ = View::make<plat::ui::ImageView>(Rect{kColumnX, y, kSwatchSide, kSwatchSide});
  if (auto dropper = oZUtility::imageNamed("colorPicker")) colorPickerView_->setImage(*dropper);
  colorPickerView_->setContentMode(plat::ui::ContentMode::Center);
  colorPickerView_->setBackgroundColor(oZNamedColor("backgroundLight"));
  colorWheelContainer_ =
      View::make<View>(Rect{kColumnWidth, 5, root->bounds().width() - kColumnWidth - 5, kPanelHeight - 10});
  colorWheelContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                            plat::ui::AutoresizingFlexibleHeight);
  for (const auto& part : {colorViewOld_, colorViewNew_, std::static_pointer_cast<View>(colorPickerView_),
                           colorWheelContainer_}) {
    root->addSubview(part);
  }
  setView(root);
}

void KPColorPicker::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<KPColorPicker>(shared_from_this());
  mColorWheelViewController_ = ViewController::make<oZRainbowColorViewController>();
  mColorWheelViewController_->setDelegate(self);
  const auto& wheel = mColorWheelViewController_->view();
  wheel->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  wheel->setFrame(colorWheelContainer_->bounds());
  colorWheelContainer_->addSubview(wheel);
  colorWheelContainer_->setBackgroundColor(Color{1, 0, 0, 1});

  for (const auto& swatch :
       {colorViewOld_, colorViewNew_, std::static_pointer_cast<View>(colorPickerView_)}) {
    styleSwatch(*swatch);
  }
  mTouchObserver_ = KPTouchObserver::create();
  mTouchObserver_->addObserveView(view());
  mTouchObserver_->setDelegate(self);
  // Later turns arrive through changeOrientationTo, which ignores an unchanged value, so the
  // starting orientation is read from the same state.
  const auto state = oZAppData::getAppData();
  state->registerAutorotateObject(self);
  currentOrientation_ = state->currentOrientation();
}

std::shared_ptr<View> KPColorPicker::topView() const {
  const auto top = oZUtility::topMostController();
  return top ? top->view() : nullptr;
}

void KPColorPicker::showColorPickerAboveWithColor(int above, const oZRGBAColor& color) {
  const auto host = topView();
  if (!host) {
    plat::logError("KPColorPicker: no top-most screen to show the picker in");
    return;
  }
  const plat::Size room = host->bounds().size;
  // With a 800-point-high screen and `above` at 50, the panel's top is at 800 - 180 - 50 = 570.
  // This use of view() has to precede the colour calls below, since the swatches and the rainbow
  // panel are created while the view loads.
  view()->setFrame({0, room.height - kPanelHeight - above, room.width, kPanelHeight});
  host->addSubview(view());
  mColorWheelViewController_->setCurrentColor(color);
  colorViewOld_->setBackgroundColor(swatchColor(color));
  colorViewNew_->setBackgroundColor(swatchColor(color));
}

void KPColorPicker::colorChanging(const oZRGBAColor& color) {
  if (auto caller = delegate()) caller->colorPickerColorChanging(color);
  colorViewNew_->setBackgroundColor(swatchColor(color));
}

void KPColorPicker::colorChanged(const oZRGBAColor& color) {
  if (auto caller = delegate()) caller->colorPickerColorChanged(color);
  colorViewNew_->setBackgroundColor(swatchColor(color));
}

void KPColorPicker::touchedOutside(KPTouchObserver&) {
  // A panel that is not on screen has nothing to close, so outside touches are ignored then.
  if (!view()->superview()) return;
  const auto caller = delegate();
  if (caller && caller->handlesColorPickerClosed()) caller->colorPickerClosed();
}

// Keeps the touch and its starting point in screen coordinates, because fadeOutEnded runs later
// without an event of its own. A press outside the handle stops at the bounds test and starts no
// fade.
void KPColorPicker::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty()) return;
  touch_ = touches.front();
  const auto host = topView();
  if (host) touchBeganPoint_ = touch_->locationInView(host.get());
  if (!colorPickerView_->bounds().contains(touch_->locationInView(colorPickerView_.get()))) return;
  pickerCancelled_ = false;
  const auto self = std::static_pointer_cast<KPColorPicker>(shared_from_this());
  // The completion holds a strong reference, so the picker outlives the fade even if its owner
  // lets go meanwhile.
  ViewAnimator::animateWithDuration(
      kFadeDuration, [&] { view()->setAlpha(0); }, [self](bool) { self->fadeOutEnded(); });
}

void KPColorPicker::fadeOutEnded() {
  // The finger may have lifted while the panel faded: then it only comes back.
  if (pickerCancelled_) {
    showSelf();
    return;
  }
  const auto host = topView();
  // Captured after the fade and before the preview and loupe are added, so none of the picker's
  // own views cover the colours to be picked.
  const auto capture = oZUtility::captureScreen2();
  if (!host || capture.isEmpty() || !touch_) {
    plat::logError("KPColorPicker: the screen could not be captured for the eyedropper");
    showSelf();
    return;
  }
  screenShot_ = oZImage::createWithImageWithScale(capture, 1);
  auto preview = View::make<View>(getPreviewFrame());
  host->addSubview(preview);
  preview->setBackgroundColor(swatchColor(snapshotPixelAt(touchBeganPoint_)));
  colorPreview_ = preview;
  isPickingColor_ = true;
  showMagnifyingGlassAtTouch(*touch_);
}

// Coordinates are cut to whole pixels: (120.7, 300.2) reads pixel (120, 300). This relies on the
// screenshot having one pixel per point. Without a screenshot the result is a default oZRGBAColor.
oZRGBAColor KPColorPicker::snapshotPixelAt(Point point) const {
  oZRGBAColor color;
  if (!screenShot_ || screenShot_->isEmpty()) return color;
  const uint8_t* pixel = screenShot_->getPixelY(static_cast<int>(point.x), static_cast<int>(point.y));
  std::copy(pixel, pixel + 4, color.color.begin());
  return color;
}

// Replaces any earlier loupe, so one at most is tracked. The screen view owns it and loup_ merely
// observes it.
void KPColorPicker::showMagnifyingGlassAtTouch(const plat::ui::Touch& touch) {
  if (auto earlier = loup_.lock()) earlier->removeFromSuperview();
  const auto host = topView();
  if (!host) return;
  auto loupe = oZRoundMagnifierView::createWithCrossHair();
  loupe->setViewToMagnify(host);
  host->addSubview(loupe);
  loupe->setTouchPoint(touch.locationInView(host.get()));
  loupe->showAnimated();
  loup_ = loupe;
}

void KPColorPicker::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const auto host = topView();
  // Moves during the fade are dropped here, as there is no screenshot to read yet.
  if (!isPickingColor_ || touches.empty() || !host) return;
  const Point point = touches.front()->locationInView(host.get());
  if (auto preview = colorPreview_.lock()) preview->setBackgroundColor(swatchColor(snapshotPixelAt(point)));
  if (auto loupe = loup_.lock()) {
    loupe->setTouchPoint(point);
    loupe->updateScreen();
  }
}

void KPColorPicker::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Set on every lift. During the fade it makes fadeOutEnded bring the panel back instead of
  // starting to pick; after the fade isPickingColor_ decides whether a colour is taken.
  pickerCancelled_ = true;
  const auto host = topView();
  if (isPickingColor_ && !touches.empty() && host) {
    const oZRGBAColor picked = snapshotPixelAt(touches.front()->locationInView(host.get()));
    mColorWheelViewController_->setCurrentColor(picked);
    colorChanged(picked);
  }
  showSelf();
}

void KPColorPicker::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  pickerCancelled_ = true;
  showSelf();
}

// Every way out of the eyedropper ends here. A panel that is already visible returns at once, so a
// lift after an ordinary touch on the panel starts no animation.
void KPColorPicker::showSelf() {
  if (view()->alpha() > 0.1) return;
  if (auto loupe = loup_.lock()) loupe->hideAnimated();
  loup_.reset();
  isPickingColor_ = false;
  // The strong reference is taken now and kept by the completion, so the very square that fades
  // out is the one removed, even if colorPreview_ has moved on to a newer one.
  const auto preview = colorPreview_.lock();
  ViewAnimator::animateWithDuration(
      kFadeDuration,
      [&] {
        view()->setAlpha(1);
        if (preview) preview->setAlpha(0);
      },
      [preview](bool) {
        if (preview) preview->removeFromSuperview();
      });
}

// Top left below the status bar for orientation 1, top right for 3, bottom left otherwise. On a
// screen 800 wide, orientation 3 gives x = 800 - 44 = 756.
Rect KPColorPicker::getPreviewFrame() const {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const double top = geometry->topMargin() + geometry->statusBarHeight();
  const auto host = topView();
  const plat::Size room = host ? host->frame().size : plat::Size{};
  if (currentOrientation_ == 1) return {0, top, kPreviewSide, kPreviewSide};
  if (currentOrientation_ == 3) return {room.width - kPreviewSide, top, kPreviewSide, kPreviewSide};
  return {0, room.height - kPreviewSide, kPreviewSide, kPreviewSide};
}

void KPColorPicker::changeOrientationTo(int64_t orientation) {
  if (orientation == currentOrientation_) return;
  // Stored before the animation because getPreviewFrame reads it to place the square.
  currentOrientation_ = orientation;
  ViewAnimator::animateWithDuration(kFadeDuration, [&] {
    if (auto preview = colorPreview_.lock()) preview->setFrame(getPreviewFrame());
    const auto turn = transformFor(orientation);
    colorPickerView_->setTransform(turn);
    colorViewOld_->setTransform(turn);
    colorViewNew_->setTransform(turn);
  });
}
