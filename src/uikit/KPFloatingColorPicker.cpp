/*
 * Edits one colour by touch, keeping currentColorInternal_ as the value that images, swatches and
 * markers are drawn from. viewDidLoad builds the parts the options ask for, and a layout pass
 * redraws the images and places the markers. A drag moves a stored marker centre, and
 * colorFromMarkers turns the centres back into a colour; the eyedropper and the presets set the
 * colour first and refresh the views from it. Code that changes the colour directly must call
 * updateImages, updateMarkers and updateColorSwatches afterwards, or the next drag starts from old
 * centres.
 */
#include "uikit/KPFloatingColorPicker.h"

#include <algorithm>
#include <cmath>

#include "core/oZColorFunctions.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "kova/panels/PointScaling.h"
#include "kova/panels/SchemeColors.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "uikit/KPColorPaletteView.h"
#include "uikit/KPGradientView.h"
#include "uikit/KPLinearGradientMaker.h"
#include "uikit/oZPatternView.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;
using Move = KPFloatingColorPicekrMoveType;

namespace {

constexpr uint32_t kFlexibleWidth = plat::ui::AutoresizingFlexibleWidth;

struct Hsla {
  oZHSLColor hsl;
  uint8_t alpha = 255;
};

// The colour read through 8 bits a channel, as HSL and the alpha byte.
Hsla hslaOf(const Color& color) {
  oZRGBAColor bytes;
  oZRGBAFromColor(bytes, color);
  Hsla result;
  oZRGBToHSL(bytes, result.hsl);
  result.alpha = bytes.color[3];
  return result;
}

// The inverse of hslaOf, up to rounding. The alpha byte is written before the conversion, so
// oZHSLToRGB has to leave the fourth byte alone.
Color colorOf(const Hsla& value) {
  oZRGBAColor bytes;
  bytes.color[3] = value.alpha;
  oZHSLToRGB(value.hsl, bytes);
  return oZColorFromRGBA(bytes);
}

std::shared_ptr<View> checkerboard(Rect frame) {
  auto view = View::make<oZPatternView>(frame);
  view->setPattern(oZUtility::imageNamed("checkboard"));
  view->setCornerRadius(5);
  view->setClipsToBounds(true);
  return view;
}

// At 30 points high in a 36-point strip, the marker leaves 3 points free above and below once it
// is centred at y 18.
std::shared_ptr<plat::ui::ImageView> stripMarker() {
  auto marker = View::make<plat::ui::ImageView>(Rect{0, 3, 8, 30});
  marker->setBackgroundColor(Color::white());
  marker->setCornerRadius(3);
  marker->setShadowRadius(2);
  marker->setShadowColor(Color::black());
  marker->setShadowOffset({0, 0});
  marker->setShadowOpacity(1);
  return marker;
}

// Puts the marker into its view on first use and centres it.
void placeMarker(View& host, const std::shared_ptr<plat::ui::ImageView>& marker, Point center) {
  if (marker->superview().get() != &host) host.addSubview(marker);
  marker->setCenter(center);
}

}  // namespace

KPFloatingColorPicker::KPFloatingColorPicker(KPColorPickerOptions options) : options_(options) {}

// Exchanging red and blue twice gives the first colour back, so this one function serves both
// directions: the getters use it on the way out and the setters on the way in. The stored colours
// stay in true order, so flipping isBGRAFormat later changes only what callers see.
Color KPFloatingColorPicker::toCaller(const Color& color) const {
  return isBGRAFormat_ ? redBlueSwapped(color) : color;
}

Color KPFloatingColorPicker::originalColor() const {
  return toCaller(originalColorInternal_);
}

void KPFloatingColorPicker::setOriginalColor(const Color& color) {
  originalColorInternal_ = toCaller(color);
  // Overwrites any current colour, so a caller that wants the two to differ must call
  // setCurrentColor after setOriginalColor.
  currentColorInternal_ = originalColorInternal_;
}

Color KPFloatingColorPicker::currentColor() const {
  return toCaller(currentColorInternal_);
}

void KPFloatingColorPicker::setCurrentColor(const Color& color) {
  currentColorInternal_ = toCaller(color);
}

double KPFloatingColorPicker::panelHeight() const {
  const double a = options_.contains(KPColorPickerOptions::alpha) ? kSIViewHeight : 0;
  const double p = options_.contains(KPColorPickerOptions::palette) ? kPaletteViewHeight : 0;
  const int n = (a > 0 ? 1 : 0) + (p > 0 ? 1 : 0);
  // One margin goes above each row and one below the last. With every control shown, n is 2 and
  // the height is 5 * 5 + 120 + 36 + 36 + 44 = 261. The rows built in viewDidLoad must add up to
  // the same figure.
  if (options_.hasIntensityStrip()) return (n + 3) * kMargin + kHSIViewHeight + kSIViewHeight + a + p;
  if (options_.hasColorBit()) return (n + 2) * kMargin + kHSIViewHeight + a + p;
  return (n + 1) * kMargin + a + p;
}

Size KPFloatingColorPicker::preferredSize() const {
  const auto window = plat::ui::Application::shared().keyWindow();
  const Rect screen = window ? window->screen().bounds() : Rect{0, 0, kMaxWidth, kMaxWidth};
  // Taking the shorter screen side keeps the width the same in both orientations: a 390 by 844
  // screen gives 390, a 1024 by 768 one gives the 500 limit.
  return {std::min({screen.width(), screen.height(), kMaxWidth}), panelHeight()};
}

void KPFloatingColorPicker::applyBorder(View& view) const {
  view.setBorderWidth(1);
  view.setBorderColor(textPrimaryColorDark1());
}

void KPFloatingColorPicker::loadView() {
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  // The size has to be set here, because viewDidLoad computes the frames of the controls from the
  // root's width.
  root->setFrame({{0, 0}, preferredSize()});
  setView(root);
}

void KPFloatingColorPicker::viewDidLoad() {
  FloatingViewController::viewDidLoad();
  const auto& root = view();
  root->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                            plat::ui::AutoresizingFlexibleTopMargin);

  // The three markers are made whatever the options are, since updateMarkers places the field's
  // marker without a check. They join their host views there, not here.
  hsiCenterView_ = View::make<plat::ui::ImageView>(Rect{0, 0, kCrossHairSize, kCrossHairSize});
  if (auto crossHair = oZUtility::imageNamed("crossHair")) hsiCenterView_->setImage(*crossHair);
  hsiCenterView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  hsiCenterView_->setShadowRadius(1);
  hsiCenterView_->setShadowColor(Color::black());
  hsiCenterView_->setShadowOffset({0, 0});
  hsiCenterView_->setShadowOpacity(1);
  siCenterView_ = stripMarker();
  alphaCenterView_ = stripMarker();

  const double width = root->bounds().width();
  // y is the bottom of the last row placed, without the margin below it. With every control shown
  // it goes from 49 after the presets to 174 after the field and 215 after the strip, which puts
  // the alpha strip at 220 to 256, one margin above the panel's end at 261.
  double y = 0;
  if (options_.contains(KPColorPickerOptions::palette)) {
    paletteView_ =
        View::make<KPColorPaletteView>(Rect{kMargin, kMargin, width - 2 * kMargin, kPaletteViewHeight});
    paletteView_->setAutoresizingMask(kFlexibleWidth);
    paletteView_->setColorBorderColor(textPrimaryColorDark1());
    paletteView_->setDelegate(std::static_pointer_cast<KPFloatingColorPicker>(shared_from_this()));
    root->addSubview(paletteView_);
    y = kPaletteViewHeight + kMargin;
  }
  // buildField moves x0 right to clear the left column when there is a field; otherwise the alpha
  // strip starts at the panel's margin.
  double x0 = kMargin;
  buildField(y, x0);
  if (options_.contains(KPColorPickerOptions::alpha)) {
    const Rect frame{x0, y + kMargin, width - x0 - kMargin, kSIViewHeight};
    mAlphaView_ = checkerboard(frame);
    mAlphaView_->setAutoresizingMask(kFlexibleWidth);
    root->addSubview(mAlphaView_);
    mAlphaCoverView_ = View::make<KPGradientView>(frame);
    mAlphaCoverView_->setCornerRadius(5);
    mAlphaCoverView_->setClipsToBounds(true);
    mAlphaCoverView_->setAutoresizingMask(kFlexibleWidth);
    applyBorder(*mAlphaCoverView_);
    root->addSubview(mAlphaCoverView_);
  }
  buildLeftColumn();
  updateColorSwatches();
  setupLoupe();
}

void KPFloatingColorPicker::buildField(double& y, double& x0) {
  const auto& root = view();
  const double left = kMargin + kLeftPanelWidth + kMargin;
  const double width = root->bounds().width();
  const auto metalView = [&](Rect frame) {
    auto image = View::make<KPMetalImageView>(frame);
    image->setClipsToBounds(true);
    image->setClearColor({1, 0, 0, 1});
    image->setResizingMode(2);
    image->setMetalContext(KPMetalContext::defaultContext());
    image->setCornerRadius(5);
    image->setAutoresizingMask(kFlexibleWidth);
    return image;
  };
  // Made even when no colour bit is set and it is not added to the panel, because
  // renderFieldImage, markerCenters and colorFromMarkers use it without a null check. mSIView_
  // differs: it stays null without a strip, and the other methods test for that.
  mHSIView_ = metalView({left, y + kMargin, width - left - kMargin, kHSIViewHeight});
  if (!options_.hasColorBit()) return;
  applyBorder(*mHSIView_);
  root->addSubview(mHSIView_);
  y = mHSIView_->frame().maxY();
  x0 = left;
  if (!options_.hasIntensityStrip()) return;
  mSIView_ = metalView({left, y + kMargin, width - left - kMargin, kSIViewHeight});
  applyBorder(*mSIView_);
  root->addSubview(mSIView_);
  y = mSIView_->frame().maxY();
}

void KPFloatingColorPicker::buildLeftColumn() {
  const auto& root = view();
  const double top = options_.contains(KPColorPickerOptions::palette) ? kPaletteViewHeight + kMargin : 0;
  const double height = panelHeight();
  const bool dropper = options_.contains(KPColorPickerOptions::dropper);
  // Three boxes share the height with four margins (20), two boxes with three (15). With every
  // control shown, (261 - 49 - 20) / 3 = 64, so the boxes lie at 54, 123 and 192, and the last
  // ends at 256, level with the alpha strip.
  const double item = dropper ? (height - top - 20) / 3 : (height - top - 15) / 2;
  const Rect newFrame{kMargin, top + kMargin, kLeftPanelWidth, item};
  const Rect oldFrame{kMargin, top + 2 * kMargin + item, kLeftPanelWidth, item};
  newColorAlphaView_ = checkerboard(newFrame);
  oldColorAlphaView_ = checkerboard(oldFrame);
  // Both swatches exist for any options, since updateColorSwatches and touchesMovedWithEvent
  // colour them unconditionally. Only a picker with a colour bit adds them to the panel.
  newColorView_ = View::make<View>(newFrame);
  oldColorView_ = View::make<View>(oldFrame);
  newColorView_->setCornerRadius(5);
  oldColorView_->setCornerRadius(5);
  if (options_.hasColorBit()) {
    for (const auto& part : {newColorAlphaView_, newColorView_, oldColorAlphaView_, oldColorView_}) {
      root->addSubview(part);
    }
    applyBorder(*newColorView_);
    applyBorder(*oldColorView_);
  }
  dropperView_ =
      View::make<plat::ui::ImageView>(Rect{kMargin, top + 3 * kMargin + 2 * item, kLeftPanelWidth, item});
  if (!dropper) return;
  if (auto icon = oZUtility::imageNamed("colorPicker")) dropperView_->setImage(*icon);
  dropperView_->setContentMode(plat::ui::ContentMode::Center);
  dropperView_->setBackgroundColor(backgroundLight());
  dropperView_->setCornerRadius(5);
  applyBorder(*dropperView_);
  root->addSubview(dropperView_);
}

void KPFloatingColorPicker::setupLoupe() {
  const Rect frame{0, 0, kLoupeSide, kLoupeSide};
  pickerCrossHair_ = View::make<View>(frame);
  pickerCrossHair_->setCornerRadius(kLoupeSide / 2);
  // A ring: the oval minus the oval inset by the ring's width.
  plat::graphics::Path ring = plat::graphics::Path::ellipseInRect(frame);
  ring.addEllipseInRect(frame.insetBy(kLoupeRing, kLoupeRing));
  // Under the even-odd rule the inner oval is covered twice and so cut out. The loupe is 140
  // across with a hole of 108, through which the screen under the finger stays visible.
  pickerCrossHair_->setMaskPath(ring, plat::graphics::FillRule::EvenOdd);
  const Color outline = schemeColorDark();
  pickerCrossHair_->setBorderWidth(1);
  pickerCrossHair_->setBorderColor(outline);
  // One point larger on each side than the hole, so of this filled disc of 110 only a thin line
  // remains after masking, outlining the ring's inner edge. The ring outside it shows the loupe's
  // background, which moveLoupeTo sets to the current colour.
  const Rect inner = frame.insetBy(kLoupeRing - 1, kLoupeRing - 1);
  auto edge = View::make<View>(inner);
  edge->setBackgroundColor(outline);
  edge->setCornerRadius(inner.width() / 2);
  pickerCrossHair_->addSubview(edge);
}

// Marker centres are fractions of their view's size, so they must be computed again when that size
// changes: a marker at 217.5 in a field 435 wide belongs at 162.5 when the field is 325 wide.
void KPFloatingColorPicker::viewDidLayoutSubviews() {
  updateImages();
  updateMarkers();
}

void KPFloatingColorPicker::updateColorSwatches() {
  newColorView_->setBackgroundColor(currentColorInternal_);
  oldColorView_->setBackgroundColor(originalColorInternal_);
}

void KPFloatingColorPicker::updateImages() {
  renderFieldImage();
  renderStripImage();
  updateAlphaGradient();
}

// Pairs are tested before single bits. With all three set the result is 3, the same as for hue and
// saturation, and intensity is left to the strip. With no colour bit it falls through to 2, but
// the field is then not in the panel.
int KPFloatingColorPicker::fieldMode() const {
  const bool hue = options_.contains(KPColorPickerOptions::hue);
  const bool saturation = options_.contains(KPColorPickerOptions::saturation);
  const bool intensity = options_.contains(KPColorPickerOptions::intensity);
  if (hue && saturation) return 3;
  if (hue && intensity) return 4;
  if (hue) return 0;
  if (saturation && intensity) return 5;
  if (saturation) return 1;
  return 2;
}

void KPFloatingColorPicker::renderFieldImage() {
  if (!mHSIImage_) mHSIImage_ = KPMetalImage::createWithSize(view()->bounds().size);
  mRenderer_.render(mHSIImage_, currentColorInternal_, fieldMode());
  mHSIView_->setImage(mHSIImage_);
}

void KPFloatingColorPicker::renderStripImage() {
  if (!mSIView_) return;
  if (!mSIImage_) mSIImage_ = KPMetalImage::createWithSize({view()->bounds().width(), 2});
  // Mode 2 is the one fieldMode gives for intensity alone. The strip uses only its x position, so
  // an image 2 points high is enough to stretch over it.
  mRenderer_.render(mSIImage_, currentColorInternal_, 2);
  mSIView_->setImage(mSIImage_);
}

void KPFloatingColorPicker::updateAlphaGradient() {
  if (!mAlphaCoverView_) return;
  // Opacity is forced to 1 so that the right end shows the full colour even when the current alpha
  // is low; otherwise the gradient would fade as the marker moves left.
  mAlphaCoverView_->setHorizontalGradient({Color::clear(), currentColorInternal_.withAlpha(1)}, {0, 1});
}

// The exact counterpart of colorFromMarkers: a change to an axis or its direction in one switch
// needs the same change in the other. In a field of 435 by 120, hue 0.5 with saturation 1 lies at
// (217.5, 0), and lightness 0.5 puts the strip marker at 217.5.
KPFloatingColorPicker::MarkerCenters KPFloatingColorPicker::markerCenters() const {
  const Hsla color = hslaOf(currentColorInternal_);
  const double h = color.hsl.h;
  const double s = color.hsl.s;
  const double l = color.hsl.l;
  const Size f = mHSIView_->bounds().size;
  // The strip and alpha values here are placeholders for controls that are not built;
  // colorFromMarkers ignores both in that case.
  MarkerCenters centers{{}, {0.5, 0.5}, {0.5, 0.5}};
  switch (fieldMode()) {
    case 3:
      centers.field = {h * f.width, (1 - s) * f.height};
      break;
    case 4:
      // The renderer draws the lightness brightest at the top.
      centers.field = {h * f.width, (1 - l) * f.height};
      break;
    case 0:
      centers.field = {h * f.width, f.height / 2};
      break;
    case 5:
      centers.field = {l * f.width, s * f.height};
      break;
    case 1:
      centers.field = {s * f.width, f.height / 2};
      break;
    default:
      centers.field = {l * f.width, f.height / 2};
      break;
  }
  if (mSIView_) {
    const Size strip = mSIView_->bounds().size;
    centers.strip = {l * strip.width, strip.height / 2};
  }
  if (mAlphaCoverView_) {
    const Size alpha = mAlphaCoverView_->bounds().size;
    centers.alpha = {color.alpha / 255.0 * alpha.width, alpha.height / 2};
  }
  return centers;
}

Color KPFloatingColorPicker::colorFromMarkers(Point field, Point strip, Point alpha) const {
  // Starting from the current colour keeps the components no marker sets, such as saturation in
  // mode 4 or alpha when there is no alpha strip.
  Hsla color = hslaOf(currentColorInternal_);
  const Point fraction = normalized(field, mHSIView_->bounds().size);
  const auto fx = static_cast<float>(fraction.x);
  const auto fy = static_cast<float>(fraction.y);
  switch (fieldMode()) {
    // In a field of 435 by 120, the point (108.75, 30) gives hue 0.25 and saturation 1 - 0.25 =
    // 0.75.
    case 3:
      color.hsl.h = fx;
      color.hsl.s = 1 - fy;
      break;
    case 4:
      color.hsl.h = fx;
      color.hsl.l = 1 - fy;
      break;
    case 0:
      color.hsl.h = fx;
      break;
    case 5:
      color.hsl.l = fx;
      color.hsl.s = fy;
      break;
    case 1:
      color.hsl.s = fx;
      break;
    default:
      // Without a colour bit the mode is also 2, but the field is not shown, so its marker must
      // not overwrite the lightness.
      if (options_.contains(KPColorPickerOptions::intensity)) color.hsl.l = fx;
      break;
  }
  if (mSIView_) color.hsl.l = static_cast<float>(strip.x / mSIView_->bounds().width());
  if (mAlphaCoverView_) {
    // The cast drops the fraction: the middle of the strip gives 127.5 and so the byte 127. The
    // clamp keeps the value inside the range of a byte before the cast.
    color.alpha =
        static_cast<uint8_t>(std::clamp(alpha.x / mAlphaCoverView_->bounds().width() * 255, 0.0, 255.0));
  }
  return colorOf(color);
}

void KPFloatingColorPicker::updateMarkers() {
  const MarkerCenters centers = markerCenters();
  placeMarker(*mHSIView_, hsiCenterView_, centers.field);
  if (mSIView_) placeMarker(*mSIView_, siCenterView_, centers.strip);
  if (mAlphaCoverView_) placeMarker(*mAlphaCoverView_, alphaCenterView_, centers.alpha);
  // Later drags add the finger's movement to these stored centres, so they have to match what was
  // just placed.
  currentHSICenter_ = centers.field;
  currentSICenter_ = centers.strip;
  currentAlphaCenter_ = centers.alpha;
}

void KPFloatingColorPicker::reportWillChange() {
  if (auto listener = delegate()) listener->colorPickerWillChange(*this);
}

void KPFloatingColorPicker::report(
    void (KPFloatingColorPickerControllerDelegate::*call)(KPFloatingColorPicker&, const Color&)) {
  // The locked pointer keeps the delegate alive during the call. currentColor() hands the colour
  // over in the caller's channel order, so the internal colour must be updated before this runs.
  if (auto listener = delegate()) ((*listener).*call)(*this, currentColor());
}

void KPFloatingColorPicker::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event& event) {
  FloatingViewController::touchesBeganWithEvent(touches, event);
  if (touches.size() != 1) return;
  movingItemType_ = Move::none;
  // The point is in the root view's coordinates, as are the frames tested below, because the
  // controls are direct subviews of the root.
  const Point point = touches.front()->locationInView(view().get());
  if (options_.hasColorBit() && mHSIView_->frame().contains(point)) {
    movingItemType_ = Move::HSI;
    renderStripImage();
    updateAlphaGradient();
  } else if (mSIView_ && mSIView_->frame().contains(point)) {
    movingItemType_ = Move::intensityStrip;
  } else if (mAlphaView_ && mAlphaView_->frame().contains(point)) {
    movingItemType_ = Move::alpha;
  } else if (options_.contains(KPColorPickerOptions::dropper) && dropperView_->frame().contains(point)) {
    movingItemType_ = Move::dropper;
    startDropperAt(point);
  }
  // The eyedropper is left out here because startDropperAt sends its will-change itself, after the
  // fade and the capture.
  if (movingItemType_ == Move::HSI || movingItemType_ == Move::intensityStrip ||
      movingItemType_ == Move::alpha) {
    reportWillChange();
  }
  report(&KPFloatingColorPickerControllerDelegate::colorPickerColorChanging);
}

void KPFloatingColorPicker::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event& event) {
  FloatingViewController::touchesMovedWithEvent(touches, event);
  if (touches.size() != 1 || movingItemType_ == Move::none) return;
  const auto& touch = *touches.front();
  const Point point = touch.locationInView(view().get());
  const Point previous = touch.previousLocationInView(view().get());
  const double dx = point.x - previous.x;
  const double dy = point.y - previous.y;
  switch (movingItemType_) {
    case Move::HSI: {
      const Size f = mHSIView_->bounds().size;
      // Clamping at each step means the marker answers at once when the finger turns back. In a
      // field 435 wide, a centre at 430 moved by 20 stops at 435, and moving back by 20 takes it
      // to 415.
      currentHSICenter_ = {std::clamp(currentHSICenter_.x + dx, 0.0, f.width),
                           std::clamp(currentHSICenter_.y + dy, 0.0, f.height)};
      hsiCenterView_->setCenter(currentHSICenter_);
      break;
    }
    case Move::intensityStrip:
      currentSICenter_.x = std::clamp(currentSICenter_.x + dx, 0.0, mSIView_->bounds().width());
      siCenterView_->setCenter(currentSICenter_);
      break;
    case Move::alpha:
      currentAlphaCenter_.x = std::clamp(currentAlphaCenter_.x + dx, 0.0, mAlphaCoverView_->bounds().width());
      alphaCenterView_->setCenter(currentAlphaCenter_);
      break;
    case Move::dropper:
      // Sampling comes first, because moveLoupeTo paints the ring with the colour just read. The
      // return skips the marker calculation below: here the colour comes from the screen, and
      // sampleScreenAt does its own refresh and report.
      sampleScreenAt(point);
      moveLoupeTo(point);
      return;
    case Move::none:
      return;
  }
  // The stored centres, not the colour, carry the hue through a drag. A grey has no hue to read
  // back, but the field marker still holds its x, so the hue returns once saturation rises again.
  currentColorInternal_ = colorFromMarkers(currentHSICenter_, currentSICenter_, currentAlphaCenter_);
  newColorView_->setBackgroundColor(currentColorInternal_);
  if (movingItemType_ == Move::HSI) {
    renderStripImage();
    updateAlphaGradient();
  } else if (movingItemType_ == Move::intensityStrip) {
    renderStripImage();
    renderFieldImage();
  }
  report(&KPFloatingColorPickerControllerDelegate::colorPickerColorChanging);
}

void KPFloatingColorPicker::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event& event) {
  FloatingViewController::touchesEndedWithEvent(touches, event);
  // A drag reports its final colour now, while endDropper reports only after the panel has faded
  // back in. Either way the move type is reset, so a further move does nothing until a new touch
  // sets it.
  if (movingItemType_ == Move::dropper) {
    endDropper();
  } else if (movingItemType_ != Move::none) {
    report(&KPFloatingColorPickerControllerDelegate::colorPickerColorChanged);
  }
  movingItemType_ = Move::none;
}

void KPFloatingColorPicker::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                                      const plat::ui::Event& event) {
  // A cancelled touch keeps the colour reached so far and is reported as changed, exactly like a
  // normal lift; the starting colour is not restored.
  touchesEndedWithEvent(touches, event);
}

std::shared_ptr<View> KPFloatingColorPicker::topView() const {
  const auto top = oZUtility::topMostController();
  return top ? top->view() : nullptr;
}

void KPFloatingColorPicker::startDropperAt(Point point) {
  dropperTouchDown_ = true;
  // Captured by the completion block, this pointer keeps the picker alive until the fade has
  // ended, even if its owner lets go of it meanwhile. It requires the picker to be held by a
  // shared_ptr.
  const auto self = std::static_pointer_cast<KPFloatingColorPicker>(shared_from_this());
  ViewAnimator::animateWithDuration(
      kDropperFade, [&] { view()->setAlpha(0); },
      [self, point](bool) {
        // The finger lifted during the fade: the panel is already coming back.
        if (!self->dropperTouchDown_) return;
        // Captured only after the fade, when the panel's alpha is 0 and it no longer covers what
        // the user wants to pick from. If the capture is empty, no new snapshot is stored, yet the
        // loupe and the will-change report still follow.
        const auto capture = oZUtility::captureScreen();
        if (!capture.isEmpty()) self->screenShapshot_ = oZImage::createWithImageDirect(capture);
        self->moveLoupeTo(point);
        self->reportWillChange();
      });
}

void KPFloatingColorPicker::sampleScreenAt(Point point) {
  const auto host = topView();
  // Moves that arrive before the capture is ready have no snapshot to read and leave the colour as
  // it is.
  if (!screenShapshot_ || screenShapshot_->isEmpty() || !host) return;
  const Point onScreen = view()->convertPointToView(point, host.get());
  const Size room = host->bounds().size;
  // Scales from the host view's points to snapshot pixels: x 100 in a host 400 wide becomes pixel
  // 300 in a snapshot 1200 wide.
  const auto x = static_cast<int>(onScreen.x / room.width * screenShapshot_->width());
  const auto y = static_cast<int>(onScreen.y / room.height * screenShapshot_->height());
  const uint8_t* pixel = screenShapshot_->getPixelY(x, y);
  oZRGBAColor bytes;
  std::copy(pixel, pixel + 4, bytes.color.begin());
  // Only red, green and blue come from the screen; the alpha the user has set is kept in place of
  // the pixel's fourth byte.
  currentColorInternal_ = oZColorFromRGBA(bytes).withAlpha(currentColorInternal_.alpha);
  updateImages();
  updateMarkers();
  updateColorSwatches();
  report(&KPFloatingColorPickerControllerDelegate::colorPickerColorChanging);
}

void KPFloatingColorPicker::moveLoupeTo(Point point) {
  const auto host = topView();
  if (!host) return;
  pickerCrossHair_->setBackgroundColor(currentColorInternal_);
  // The loupe goes into the top controller's view, since inside the panel it would be invisible
  // with it at alpha 0. Points must therefore be converted from the panel to that view.
  if (!pickerCrossHair_->superview()) host->addSubview(pickerCrossHair_);
  pickerCrossHair_->setCenter(view()->convertPointToView(point, host.get()));
}

void KPFloatingColorPicker::endDropper() {
  // Cleared first, so that a fade-out still running finds the flag down when it completes and
  // neither captures the screen nor shows the loupe again.
  dropperTouchDown_ = false;
  pickerCrossHair_->removeFromSuperview();
  const auto self = std::static_pointer_cast<KPFloatingColorPicker>(shared_from_this());
  ViewAnimator::animateWithDuration(
      kDropperFade, [&] { view()->setAlpha(1); },
      [self](bool) {
        self->report(&KPFloatingColorPickerControllerDelegate::colorPickerColorChanged);
        // Released only after the report; the next eyedropper touch captures the screen afresh.
        self->screenShapshot_.reset();
      });
}

void KPFloatingColorPicker::colorPaletteViewColorSelected(KPColorPaletteView&, const Color& color) {
  reportWillChange();
  const double alpha = currentColorInternal_.alpha;
  // Presets arrive with red and blue exchanged, so the stored colour is always swapped back, while
  // the reported one is swapped only for callers that want true order. Both take the current
  // alpha, so choosing a preset never changes opacity.
  const Color reported = (isBGRAFormat_ ? color : redBlueSwapped(color)).withAlpha(alpha);
  currentColorInternal_ = redBlueSwapped(color).withAlpha(alpha);
  updateImages();
  updateMarkers();
  updateColorSwatches();
  if (auto listener = delegate()) listener->colorPickerColorChanged(*this, reported);
}

void KPFloatingColorPicker::didDismiss() {
  // The loupe sits in another controller's view and would stay on screen after the panel is gone
  // if an eyedropper touch were still down.
  pickerCrossHair_->removeFromSuperview();
  if (auto listener = delegate()) listener->colorPickerClosed(*this);
}
