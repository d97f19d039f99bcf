/*
 * Runs a colour picker panel by turning touches into colours and colours back into positions.
 * loadView and viewDidLoad build the views and load the field image; the touch and colour methods
 * rely on these, so both must run first. A touch in the field reads a pixel into currentColor_,
 * saturated() mixes it with its grey by mSliderValue_ into tempColor_, and the delegate hears the
 * result. In the other direction setColorInternal searches the image for a given colour to place
 * the cross-hair, then sets the thumb and repaints the bar.
 */
#include "uikit/oZRainbowColorViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/oZNamedColors.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorCell.h"
#include "uikit/KPLayoutSubviewNotifierView.h"
#include "uikit/KPTouchObserver.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::ImageView;
using plat::ui::IndexPath;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The interface file's layout of a panel W by H: the field over the whole
// width, the saturation bar with its label below it, the swatch strip at the bottom.
constexpr double kStripHeight = 34;
constexpr double kBarRowHeight = 26;
constexpr double kLabelWidth = 70;
constexpr double kBarHeight = 14;
constexpr double kThumbWidth = 12;
constexpr double kThumbHeight = 28;
constexpr double kCrossHairSide = 35;
constexpr float kCrossHairAlpha = 0.5F;
constexpr int kSliderImageWidth = 256;

constexpr uint32_t kFlexibleSize = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight;
constexpr uint32_t kBottomRow = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleTopMargin;

// Alpha is left out. Half of minOf plus maxOf is the HSL lightness in bytes, which serves as the
// colour's grey in the methods below.
int minOf(const oZRGBAColor& c) {
  return std::min({c.color[0], c.color[1], c.color[2]});
}
int maxOf(const oZRGBAColor& c) {
  return std::max({c.color[0], c.color[1], c.color[2]});
}

// Truncates instead of rounding: 0.75 * 255 = 191.25 becomes 191. kExactDistance leaves room for a
// channel that lands one lower.
oZRGBAColor swatchBytes(const Color& swatch) {
  oZRGBAColor bytes;
  oZSetRGBA(bytes, static_cast<int>(swatch.red * 255), static_cast<int>(swatch.green * 255),
            static_cast<int>(swatch.blue * 255), 255);
  return bytes;
}

Color opaque(const oZRGBAColor& c) {
  return {c.color[0] / 255.0, c.color[1] / 255.0, c.color[2] / 255.0, 1};
}

std::shared_ptr<ImageView> imageViewNamed(const char* name, Rect frame) {
  auto view = View::make<ImageView>(frame);
  if (auto image = oZUtility::imageNamed(name)) {
    view->setImage(*image);
  } else {
    plat::logWarning("oZRainbowColorViewController: no resource image \"{}\"", name);
  }
  return view;
}

}  // namespace

oZRainbowColorViewController::oZRainbowColorViewController() {
  buildColors();
}

oZRainbowColorViewController::~oZRainbowColorViewController() = default;

// Five greys, then 20 hues of 5 lightnesses each: 5 + 20 * 5 = 105. Called from the constructor,
// so the swatches exist before the collection view asks for their count.
void oZRainbowColorViewController::buildColors() {
  mColors_ = {Color::white(), Color{0.75, 0.75, 0.75, 1}, Color{0.5, 0.5, 0.5, 1}, Color{0.25, 0.25, 0.25, 1},
              Color::black()};
  for (int i = 0; i < 20; ++i) {
    // j steps the lightness through 0.2, 0.35, 0.5, 0.65 and 0.8; i = 19 gives hue 19/14, the same
    // as i = 5.
    for (int j = 0; j < 5; ++j) {
      oZRGBAColor bytes;
      // Hues past 1 repeat the first ones: the conversion wraps them.
      oZHSLToRGB({static_cast<float>(i) / 14.0F, 1.0F, 0.2F + 0.15F * static_cast<float>(j)}, bytes);
      mColors_.push_back(opaque(bytes));
    }
  }
}

void oZRainbowColorViewController::loadView() {
  auto root = View::make<KPLayoutSubviewNotifierView>(Rect{0, 0, 375, 170});
  // The saturation row's light label needs a dark ground whatever its host
  // paints behind the panel.
  root->setBackgroundColor(oZNamedColor("backgroundDark").value_or(Color::black()));
  const plat::Size size = root->bounds().size;
  // In the initial 375 by 170 panel the bar row starts at 170 - 34 - 26 = 110, which is also the
  // field's height. The bar is 375 - 80 - 10 = 285 wide and sits at y 116, centred in its row.
  const double barRowTop = size.height - kStripHeight - kBarRowHeight;
  rainbowView_ = imageViewNamed("rainbow", Rect{0, 0, size.width, barRowTop});
  rainbowView_->setAutoresizingMask(kFlexibleSize);
  root->addSubview(rainbowView_);

  saturationLabel_ = View::make<plat::ui::Label>(Rect{5, barRowTop, kLabelWidth, kBarRowHeight});
  saturationLabel_->setText("Saturation");
  saturationLabel_->setTextColor(Color::white(0.8));
  saturationLabel_->setFont(plat::graphics::Font::systemFont(11));
  saturationLabel_->setAutoresizingMask(plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(saturationLabel_);

  const double barX = kLabelWidth + 10;
  sliderBackground_ = View::make<ImageView>(
      Rect{barX, barRowTop + (kBarRowHeight - kBarHeight) / 2, size.width - barX - 10, kBarHeight});
  sliderBackground_->setContentMode(plat::ui::ContentMode::ScaleToFill);
  sliderBackground_->setAutoresizingMask(kBottomRow);
  root->addSubview(sliderBackground_);

  collectionView_ = View::make<CollectionView>(Rect{0, size.height - kStripHeight, size.width, kStripHeight},
                                               std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(kBottomRow);
  root->addSubview(collectionView_);
  setView(root);
}

void oZRainbowColorViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<oZRainbowColorViewController>(shared_from_this());
  const auto root = std::static_pointer_cast<KPLayoutSubviewNotifierView>(view());
  root->setDelegate(self);

  crossHairView_ = imageViewNamed("crossHair", Rect{0, 0, kCrossHairSide, kCrossHairSide});
  crossHairView_->setAlpha(kCrossHairAlpha);
  root->addSubview(crossHairView_);

  grayRainbowImageview_ = imageViewNamed("rainbowGray", rainbowView_->frame());
  // Same frame and mask as the field, so the two stay aligned when the panel resizes.
  grayRainbowImageview_->setAutoresizingMask(rainbowView_->autoresizingMask());
  root->insertSubviewBelowSubview(grayRainbowImageview_, rainbowView_);

  const Rect bar = sliderBackground_->frame();
  mSliderThumbView_ = imageViewNamed("IIndicator", Rect{0, 0, kThumbWidth, kThumbHeight});
  mSliderThumbView_->setCenter({bar.midX(), bar.midY()});
  mSliderThumbView_->setUserInteractionEnabled(false);
  mSliderThumbView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(mSliderThumbView_);

  // The field's bytes as made: the colour search relies on each row's exact
  // lightness, which a redraw (smoothing a small image's edges) would blur.
  // The image is drawn at one pixel per point, so its pixels are its points.
  if (auto field = oZUtility::imageNamed("rainbow")) image_ = oZImage::createWithImageDirect(*field);
  if (!image_ || image_->isEmpty()) {
    plat::logError("oZRainbowColorViewController: the field image \"rainbow\" is missing");
    // A single pixel keeps image_ non-null and non-empty for the lookups, which dereference it
    // directly.
    image_ = std::make_shared<oZImage>(1, 1);
  }
  origImage_ = std::make_shared<oZImage>();
  origImage_->copyImage(*image_);

  mFlowLayout_ = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  mFlowLayout_->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  mFlowLayout_->setMinimumInteritemSpacing(1);
  mFlowLayout_->setMinimumLineSpacing(1);
  // The collection view holds the factory and this controller holds the collection view; a strong
  // capture would close a reference cycle.
  std::weak_ptr<oZRainbowColorViewController> weakSelf = self;
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weakSelf] {
        const auto owner = weakSelf.lock();
        const plat::Size item = owner ? owner->mFlowLayout_->itemSize() : plat::Size{};
        return View::make<KPColorCell>(Rect{{0, 0}, item});
      },
      KPColorCell::kReuseIdentifier);
  collectionView_->setBackgroundColor(Color::black());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  updateLayout();
  collectionView_->setCollectionViewLayout(mFlowLayout_);

  mTouchObserver_ = KPTouchObserver::create();
  mTouchObserver_->addObserveView(root);
  mTouchObserver_->setDelegate(self);
  tempColor_ = currentColor_;
}

// Keeps the swatches square and as tall as the strip. Each layout pass comes through here, so an
// unchanged side returns early and spares the layout an invalidation.
void oZRainbowColorViewController::updateLayout() {
  const double side = collectionView_->bounds().height();
  if (mFlowLayout_->itemSize() == plat::Size{side, side}) return;
  mFlowLayout_->setItemSize({side, side});
  mFlowLayout_->invalidateLayout();
}

std::optional<plat::ui::EdgeInsets> oZRainbowColorViewController::collectionViewLayoutInsetForSectionAtIndex(
    CollectionView& collectionView, plat::ui::CollectionViewLayout&, int64_t) {
  // Centres the row when it is narrower than the strip. 105 items of 34 with 104 gaps of 1 take
  // 3674 points: a strip of 4000 gets a left inset of 163, one of 375 gets 0 and scrolls. Line
  // spacing is the gap between neighbours because the layout scrolls horizontally.
  const auto n = static_cast<double>(mColors_.size());
  const double item = mFlowLayout_->itemSize().width;
  const double rest =
      collectionView.bounds().width() - item * n - mFlowLayout_->minimumLineSpacing() * (n - 1);
  return plat::ui::EdgeInsets{0, std::max(0.0, rest / 2), 0, 0};
}

int64_t oZRainbowColorViewController::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(mColors_.size());
}

std::shared_ptr<plat::ui::CollectionViewCell>
oZRainbowColorViewController::collectionViewCellForItemAtIndexPath(CollectionView& collectionView,
                                                                   const IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPColorCell::kReuseIdentifier,
                                                                                indexPath);
  cell->setBackgroundColor(mColors_.at(static_cast<size_t>(indexPath.item)));
  return cell;
}

void oZRainbowColorViewController::collectionViewDidSelectItemAtIndexPath(CollectionView&,
                                                                          const IndexPath& indexPath) {
  const oZRGBAColor swatch = swatchBytes(mColors_.at(static_cast<size_t>(indexPath.item)));
  setColorInternal(swatch);
  oZHSLColor hsl;
  oZRGBToHSL(swatch, hsl);
  // Must follow setColorInternal, whose reset has just written mSliderValue_ from the byte
  // conversion. A grey swatch gives 0 here, which makes the field fully transparent below.
  mSliderValue_ = hsl.s;
  // The swatch itself is reported, without the saturation; the thumb stays
  // where the reset put it while the field shows the swatch's saturation.
  if (auto owner = delegate()) owner->colorChanged(swatch);
  rainbowView_->setAlpha(hsl.s);
}

// Scans by squared RGB distance, ignoring alpha. 190,190,190 against the swatch 191,191,191 gives
// 1 + 1 + 1 = 3, which is below kExactDistance and ends the search. On equal distances the earlier
// swatch stays, so a repeated hue resolves to its first occurrence.
size_t oZRainbowColorViewController::nearestColorIndex(const oZRGBAColor& color, bool& isExact) const {
  isExact = false;
  size_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < mColors_.size(); ++i) {
    const oZRGBAColor swatch = swatchBytes(mColors_[i]);
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = swatch.color[c] - color.color[c];
      distance += d * d;
    }
    if (distance >= bestDistance) continue;
    best = i;
    bestDistance = distance;
    if (distance < kExactDistance) {
      isExact = true;
      break;
    }
  }
  return best;
}

// Both positions depend on the sizes of the field and the bar, so they are recomputed after
// layout. The thumb comes from tempColor_, which has the saturation mixed in; mSliderValue_ itself
// is derived afresh, not only redrawn.
void oZRainbowColorViewController::layoutSubviews(KPLayoutSubviewNotifierView&) {
  updateLayout();
  crossHairView_->setCenter(computePointFromColor(currentColor_));
  resetSaturationSliderForColor(tempColor_);
}

void oZRainbowColorViewController::showAbove(int above) {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("oZRainbowColorViewController: no top-most screen to show the panel in");
    return;
  }
  const plat::Size room = top->view()->bounds().size;
  // With a room of 400 by 800 and above = 50, the rectangle 0, 550, 400, 200 shrinks to 5, 555,
  // 390, 190.
  view()->setFrame(Rect{0, room.height - kShowHeight - above, room.width, kShowHeight}.insetBy(5, 5));
  top->view()->addSubview(view());
}

void oZRainbowColorViewController::setCurrentColor(const oZRGBAColor& color) {
  setColorInternal(color);
  bool exact = false;
  const auto nearest = IndexPath::forItemInSection(static_cast<int64_t>(nearestColorIndex(color, exact)), 0);
  // A swatch that is merely near is scrolled to but not selected, so the strip does not mark a
  // colour that differs from the given one.
  if (exact) {
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
        nearest, false, plat::ui::ScrollPositionCenteredHorizontally);
  } else {
    collectionView_->scrollToItemAtIndexPathAtScrollPositionAnimated(
        nearest, plat::ui::ScrollPositionCenteredHorizontally, false);
  }
}

// The order inside the block matters: updateSliderImage samples the field under the cross-hair, so
// the cross-hair has to move first. The block captures by reference and must run before this
// method returns.
void oZRainbowColorViewController::setColorInternal(const oZRGBAColor& color) {
  currentColor_ = color;
  tempColor_ = color;
  ViewAnimator::animateWithDuration(kAnimationDuration, [&] {
    crossHairView_->setCenter(computePointFromColor(color));
    resetSaturationSliderForColor(color);
    updateSliderImage();
  });
}

void oZRainbowColorViewController::resetSaturationSliderForColor(const oZRGBAColor& color) {
  // The sum runs from 0 to 765. A colour of 1,1,2 sums to 4 and gets the value 1; otherwise a byte
  // saturation of 51 gives 51 / 255 = 0.2.
  const int sum = color.color[0] + color.color[1] + color.color[2];
  oZHSLColorInt hsl;
  oZRGBToHSLInt(color, hsl);
  // Near-white and near-black have no usable saturation: the bar shows the full colour.
  mSliderValue_ = sum < 5 || sum > 760 ? 1.0F : static_cast<float>(hsl.s) / 255.0F;
  placeSliderThumb();
}

// Maps 0 to the bar's left edge and 1 to its right. On a bar from 80 to 365, a value of 0.25 puts
// the thumb at 222.5 - 71.25 = 151.25.
void oZRainbowColorViewController::placeSliderThumb() {
  const Rect bar = sliderBackground_->frame();
  mSliderThumbView_->setCenter({bar.midX() + bar.width() * (mSliderValue_ - 0.5), bar.midY()});
}

// At least one point each way keeps the limits in processRainbowForTouchPoint in order: std::clamp
// is undefined when the upper limit, here width - 1, falls below the lower.
bool oZRainbowColorViewController::fieldHasSize() const {
  const Rect field = rainbowView_->frame();
  return static_cast<float>(field.width()) >= 1 && static_cast<float>(field.height()) >= 1;
}

// Guards the division by the bar's width in the touch methods.
bool oZRainbowColorViewController::barHasSize() const {
  return sliderBackground_->frame().width() > 0;
}

// Maps a panel point to a pixel by proportion: in a field 300 wide over an image 600 wide, x = 100
// reads column 200. Only y has the field's origin subtracted; x counts from the panel's left edge,
// where the field starts. Points outside read the nearest edge, and an empty field or image gives
// a default colour.
oZRGBAColor oZRainbowColorViewController::colorOfImageAt(const oZImage& image, Point point, Rect field) {
  const auto width = static_cast<float>(field.width());
  const auto height = static_cast<float>(field.height());
  const auto fy = static_cast<float>(field.y());
  const float px = std::clamp(static_cast<float>(point.x), 0.0F, std::max(0.0F, width - 1));
  const float py = std::clamp(static_cast<float>(point.y) - fy, 0.0F, std::max(0.0F, height - 1));
  if (width <= 0 || height <= 0 || image.isEmpty()) return {};
  const auto ix = static_cast<int>(px * static_cast<float>(image.width()) / width);
  const auto iy = static_cast<int>(static_cast<float>(image.height()) * py / height);
  oZRGBAColor color;
  const uint8_t* pixel = image.getPixelY(ix, iy);
  std::copy(pixel, pixel + 4, color.color.begin());
  return color;
}

oZRGBAColor oZRainbowColorViewController::computeColorAtPoint(Point point) const {
  return colorOfImageAt(*image_, point, rainbowView_->frame());
}

oZRGBAColor oZRainbowColorViewController::computeOrigColorAtPoint(Point point) const {
  const Rect frame = rainbowView_->frame();
  return colorOfImageAt(*origImage_, point, {frame.origin, rainbowView_->bounds().size});
}

// Reverses the pixel lookup. Lightness picks the row: pure red has max + min = 255, so an image
// 200 high gives 200 * (255 - 127.5) / 255 = row 100. Along that row the column with the smallest
// sum of channel differences wins, the leftmost on a tie, and its position is scaled back to
// points.
Point oZRainbowColorViewController::computePointFromColor(const oZRGBAColor& color) const {
  const Rect field = rainbowView_->frame();
  const auto width = static_cast<float>(field.width());
  const auto height = static_cast<float>(field.height());
  const auto sum = static_cast<float>(maxOf(color) + minOf(color));
  const int imageWidth = image_->width();
  const int imageHeight = image_->height();
  const auto row = static_cast<int>(static_cast<float>(imageHeight) * (255.0F - sum / 2.0F) / 255.0F);
  // The largest possible sum of differences, 3 * 255; if no column is closer, column 0 stands.
  int bestDistance = 765;
  int best = 0;
  for (int x = 0; x < imageWidth; ++x) {
    const uint8_t* pixel = image_->getPixelY(x, row);
    const int distance = std::abs(color.color[0] - pixel[0]) + std::abs(color.color[1] - pixel[1]) +
                         std::abs(color.color[2] - pixel[2]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = x;
    }
  }
  return {static_cast<double>(static_cast<float>(best) * width / static_cast<float>(imageWidth)),
          static_cast<double>(static_cast<float>(field.y()) +
                              height * static_cast<float>(row) / static_cast<float>(imageHeight))};
}

// Blends each channel between the colour's own grey and the colour itself. 255,0,0 at v = 0.5 has
// the grey 127.5 and becomes 191,63,63. Of tempColor_ only the alpha survives, since the loop
// overwrites the other three channels.
oZRGBAColor oZRainbowColorViewController::saturated(const oZRGBAColor& color) const {
  const float v = mSliderValue_;
  const float grey = static_cast<float>(minOf(color) + maxOf(color)) * 0.5F;
  oZRGBAColor result = tempColor_;
  for (int c = 0; c < 3; ++c) {
    result.color[c] = static_cast<uint8_t>((1.0F - v) * grey + v * static_cast<float>(color.color[c]));
  }
  return result;
}

// Chooses the control for the whole gesture. Later moves look at the flags and not at where the
// finger is, so a drag may leave the field or the bar and still steer it. The swatch selection is
// dropped on any touch-down, even one that hits neither.
void oZRainbowColorViewController::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                         const plat::ui::Event&) {
  mIsTouchingRainbow_ = false;
  mIsTouchingSlider_ = false;
  for (const auto& selected : collectionView_->indexPathsForSelectedItems()) {
    collectionView_->deselectItemAtIndexPathAnimated(selected, false);
  }
  if (touches.empty()) return;
  const Point point = touches.front()->locationInView(view().get());
  if (rainbowView_->frame().contains(point) && fieldHasSize()) {
    mIsTouchingRainbow_ = true;
    ViewAnimator::animateWithDuration(kAnimationDuration, [&] { processRainbowForTouchPoint(point); });
  } else if (sliderBackground_->frame().contains(point) && barHasSize()) {
    mIsTouchingSlider_ = true;
    const Rect bar = sliderBackground_->frame();
    // The point is already known to lie within the bar, so the fraction needs no clamp here,
    // unlike in touchesMovedWithEvent.
    mSliderValue_ = static_cast<float>((point.x - bar.x()) / bar.width());
    ViewAnimator::animateWithDuration(kAnimationDuration, [&] { sliderValueChanging(); });
  }
}

void oZRainbowColorViewController::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                         const plat::ui::Event&) {
  if (touches.empty()) return;
  const Point point = touches.front()->locationInView(view().get());
  if (mIsTouchingRainbow_ && fieldHasSize()) {
    // Not animated, unlike the touch-down, so the cross-hair keeps up with the finger.
    processRainbowForTouchPoint(point);
  } else if (mIsTouchingSlider_ && barHasSize()) {
    const Rect bar = sliderBackground_->frame();
    mSliderValue_ = std::clamp(static_cast<float>((point.x - bar.x()) / bar.width()), 0.0F, 1.0F);
    sliderValueChanging();
  }
}

// Mixes the final colour once more from currentColor_ and mSliderValue_. The flags stay set until
// the next touch-down clears them.
void oZRainbowColorViewController::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (!mIsTouchingRainbow_ && !mIsTouchingSlider_) return;
  tempColor_ = saturated(currentColor_);
  if (auto owner = delegate()) owner->colorChanged(tempColor_);
}

// Callers check fieldHasSize first. The point is clamped so the cross-hair stays on the field: at
// 375 by 110 with its top at 0, a finger at 400, -20 becomes 374, 0. The cross-hair has to move
// before updateSliderImage, which samples the colour beneath it.
void oZRainbowColorViewController::processRainbowForTouchPoint(Point point) {
  const Rect field = rainbowView_->frame();
  const auto width = static_cast<float>(field.width());
  const auto height = static_cast<float>(field.height());
  const auto fy = static_cast<float>(field.y());
  const Point clamped{std::clamp(static_cast<float>(point.x), 0.0F, width - 1),
                      std::clamp(static_cast<float>(point.y), fy, fy + height - 1)};
  currentColor_ = computeColorAtPoint(clamped);
  tempColor_ = saturated(currentColor_);
  if (auto owner = delegate()) owner->colorChanging(tempColor_);
  crossHairView_->setCenter(clamped);
  updateSliderImage();
}

// Reads the base colour anew from under the cross-hair and leaves currentColor_ alone, so a drag
// down to grey loses nothing and dragging back restores the colour.
void oZRainbowColorViewController::sliderValueChanging() {
  const oZRGBAColor color = computeOrigColorAtPoint(crossHairView_->center());
  tempColor_ = saturated(color);
  if (auto owner = delegate()) owner->colorChanging(tempColor_);
  // The grey field beneath shows through as the saturation falls.
  rainbowView_->setAlpha(mSliderValue_);
  placeSliderThumb();
}

void oZRainbowColorViewController::sliderValueChanged() {
  currentColor_ = computeColorAtPoint(crossHairView_->center());
  if (auto owner = delegate()) owner->colorChanged(currentColor_);
}

// Paints a one-pixel-high ramp from grey at column 0 to the full colour at column 255, which the
// image view stretches over the bar. For 255,0,0, column 51 holds 153,102,102, the mix that
// saturated() gives at 51 / 255 = 0.2.
void oZRainbowColorViewController::updateSliderImage() {
  const oZRGBAColor color = computeColorAtPoint(crossHairView_->center());
  const float grey = static_cast<float>(minOf(color) + maxOf(color)) / 2.0F;
  if (satSliderImage_.isEmpty()) satSliderImage_ = oZImage(kSliderImageWidth, 1);
  for (int i = 0; i < kSliderImageWidth; ++i) {
    oZRGBAColor pixel;
    const auto fi = static_cast<float>(i);
    for (int c = 0; c < 3; ++c) {
      pixel.color[c] =
          static_cast<uint8_t>((grey * (255.0F - fi) + fi * static_cast<float>(color.color[c])) / 255.0F);
    }
    pixel.color[3] = 255;
    satSliderImage_.setPixelAndAlphaXY(pixel, i, 0);
  }
  // The same image is rewritten on each call, so it is marked dirty before the new picture is
  // requested.
  satSliderImage_.forceDirty();
  sliderBackground_->setImage(*satSliderImage_.getUIImage());
}

// Passes the touch on only while the panel has a superview, the hide flag is set and the owner
// says it handles such touches.
void oZRainbowColorViewController::touchedOutside(KPTouchObserver&) {
  if (!view()->superview() || !mHideWhenTouchedOutside_) return;
  const auto owner = delegate();
  if (owner && owner->handlesColorPickerTouchedOutside()) owner->colorPickerTouchedOutside();
}
