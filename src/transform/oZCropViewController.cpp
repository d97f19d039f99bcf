/*
 * Fits a photo between the navigation bar and the ratio strip, lays a crop rectangle over it and
 * reports the chosen part to the delegate. loadView and viewDidLoad build only the strip and the
 * accept button; the photo, crop view and covers first appear in layout(), once the view has a
 * size. cropImage then does the fitting, and moving or zooming works on the scroll view alone.
 * getCropRect joins the crop view's rectangle with the scroll view's zoom and offset, so those two
 * views must keep matching frames.
 */
#include "transform/oZCropViewController.h"

#include <algorithm>

#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "transform/KPCropRatioView.h"
#include "transform/oZCropView.h"
#include "transform/oZCropViewDelegate.h"
#include "uikit/oZScrollView.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::graphics::Image;
using namespace plat::ui;

namespace {

constexpr Size kPreferredContentSize{320, 480};
constexpr double kCoverAlpha = 0.4;

}  // namespace

void oZCropViewController::loadView() {
  const std::weak_ptr<oZCropViewController> weakSelf =
      std::static_pointer_cast<oZCropViewController>(shared_from_this());
  // The root view belongs to this controller, so a strong capture here would make a cycle and keep
  // both alive.
  auto root = View::make<LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->layout();
  });
  root->setFrame({{0, 0}, kPreferredContentSize});
  root->setBackgroundColor(Color::black());
  cropRatioContainer_ = View::make<View>(
      Rect{0, kPreferredContentSize.height - kStripHeight, kPreferredContentSize.width, kStripHeight});
  cropRatioContainer_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  cropRatioContainer_->setBackgroundColor(Color::clear());
  root->addSubview(cropRatioContainer_);
  setView(root);
}

void oZCropViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<oZCropViewController>(shared_from_this());
  // Read before viewWillAppear turns the gesture off, so that originalSwipeBackGesture() tells
  // what to put back.
  if (auto* navigation = navigationController())
    originalSwipeBackGesture_ = navigation->interactivePopGestureRecognizer()->isEnabled();
  cropRatioView_ =
      View::make<KPCropRatioView>(Rect{0, 0, cropRatioContainer_->bounds().width(), kStripHeight});
  cropRatioView_->setAutoresizingMask(AutoresizingFlexibleWidth);
  cropRatioView_->setDelegate(self);
  cropRatioView_->setBackgroundColor(Color::clear());
  cropRatioContainer_->addSubview(cropRatioView_);
  setPreferredContentSize(kPreferredContentSize);
  view()->setClipsToBounds(true);
  setTitle(L("Crop"));
  navigationItem()->setTitle(L("Crop"));
  const std::weak_ptr<oZCropViewController> weakSelf = self;
  auto acceptImage = oZUtility::imageNamed("acceptBarButton");
  if (!acceptImage) plat::logError("The crop dialog's accept image \"acceptBarButton\" is missing");
  // A missing picture is only logged; the button is still made with an empty image, so accepting
  // keeps working.
  auto acceptButton = BarButtonItem::withImage(acceptImage.value_or(Image{}), [weakSelf](BarButtonItem&) {
    if (auto controller = weakSelf.lock()) controller->accept();
  });
  acceptButton->setKeyCommandRole(plat::ui::KeyCommandRole::Done);
  navigationItem()->setRightBarButtonItems({acceptButton});
}

void oZCropViewController::viewWillAppear(bool) {
  // The container grows by the bottom margin while the ratio view inside keeps kStripHeight at its
  // top. With a margin of 34 the container is 134 high and its lowest 34 stay free.
  cropRatioHeight_ = bottomMargin_ + kStripHeight;
  const Rect bounds = view()->bounds();
  cropRatioContainer_->setFrame({0, bounds.height() - cropRatioHeight_, bounds.width(), cropRatioHeight_});
  // The back swipe would fight the crop rectangle's edges; the presenting screens turn it on again.
  if (auto* navigation = navigationController())
    navigation->interactivePopGestureRecognizer()->setEnabled(false);
  // Forgetting the last size makes the next layout() rebuild and refit even when the bounds did
  // not change, since the strip's height or the bar may have.
  lastLayoutSize_ = {};
  view()->setNeedsLayout();
}

double oZCropViewController::topBarHeight() const {
  // The navigation controller lays this view out below its bar; only a bar
  // drawn over the view takes room from the photo.
  auto* navigation = navigationController();
  if (!navigation || navigation->isNavigationBarHidden() || !isViewLoaded()) return 0;
  const auto& bar = navigation->navigationBar();
  const Rect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
  const Rect own = const_cast<oZCropViewController*>(this)->view()->convertRectToView(
      const_cast<oZCropViewController*>(this)->view()->bounds(), nullptr);
  // Both rectangles are converted to the same space before they are compared. A bar ending at 64
  // over a view starting at 0 takes 64; with the view starting at 64 it takes nothing, and the
  // maximum keeps a gap from counting as negative.
  return std::max(0.0, barFrame.maxY() - own.minY());
}

void oZCropViewController::layout() {
  const Size size = view()->bounds().size;
  // Layout passes at an unchanged size stop here; otherwise each would throw away the scroll view
  // and with it the user's zoom and position.
  if (size == lastLayoutSize_) return;
  lastLayoutSize_ = size;
  // Taken before the rebuild replaces imageView_. It is fitted last, so a photo set through
  // updateImage wins over imageToCrop_ after a resize.
  Image kept = imageView_ ? imageView_->image() : Image{};
  rebuildPhotoViews();
  if (!imageToCrop_.isEmpty()) cropImage(imageToCrop_);
  if (!kept.isEmpty()) cropImage(std::move(kept));
}

// Replaces the scroll view, image view and covers. The frames given here are provisional:
// cropImage sets the real ones, and without an image they simply stay.
void oZCropViewController::rebuildPhotoViews() {
  for (const auto& cover : covers_) cover->removeFromSuperview();
  covers_.clear();
  if (scrollView_) scrollView_->removeFromSuperview();
  const double height = view()->bounds().height();
  scrollView_ = View::make<oZScrollView>(Rect{0, (height - 53 - 200) / 2, 320, 200});
  scrollView_->setContentSize({320, 200});
  scrollView_->setMinimumZoomScale(1);
  scrollView_->setMaximumZoomScale(kMaximumZoom);
  scrollView_->setBouncesZoom(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setPagingEnabled(false);
  scrollView_->setBackgroundColor(Color::clear());
  scrollView_->setDelegate(std::static_pointer_cast<oZCropViewController>(shared_from_this()));
  imageView_ = View::make<ImageView>(scrollView_->bounds());
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  scrollView_->setChildView(imageView_);
  view()->insertSubviewBelowSubview(scrollView_, cropRatioContainer_);

  // The crop view outlives rebuilds so that the rectangle and the chosen
  // ratio stay as they were; only the photo's zoom starts again.
  if (!cropView_) {
    cropView_ = View::make<oZCropView>(Rect{0, (height - 53 - 515) / 2 + 44, 320, 471});
    cropView_->setDelegate(std::static_pointer_cast<oZCropViewController>(shared_from_this()));
  }
  cropView_->setZoomScale(1);
  // Inserted again on each rebuild, after the scroll view, so that the crop view lies over the new
  // photo and still under the strip.
  view()->insertSubviewBelowSubview(cropView_, cropRatioContainer_);
}

// Fits the photo whole and centred. In a 320 by 480 view with a 100 strip and no bar, the area is
// 300 by 360. A 4000 by 3000 photo is relatively wider than that, so the width decides: 300 by
// 225, placed at (10, 77.5). A 3000 by 6000 photo takes the other branch and becomes 180 by 360.
void oZCropViewController::cropImage(Image image) {
  if (image.isEmpty() || !scrollView_) return;
  const Rect bounds = view()->bounds();
  const double top = topBarHeight();
  const Size area{bounds.width() - 2 * kPhotoMargin,
                  bounds.height() - (cropRatioHeight_ + top + 2 * kPhotoMargin)};
  const Size imageSize = image.size();
  Size shown;
  if (area.width / area.height < imageSize.width / imageSize.height) {
    shown = {area.width, area.width * imageSize.height / imageSize.width};
  } else {
    shown = {area.height * imageSize.width / imageSize.height, area.height};
  }
  // Zoom returns to 1 before the frames change, so that the fitted size is given to unscaled
  // content.
  scrollView_->setZoomScale(1);
  scrollView_->setFrame({bounds.x() + kPhotoMargin + (area.width - shown.width) / 2,
                         bounds.y() + top + kPhotoMargin + (area.height - shown.height) / 2, shown.width,
                         shown.height});
  imageView_->setFrame({{0, 0}, shown});
  imageView_->setImage(image);
  scrollView_->setContentSize(shown);
  scrollView_->setZoomScale(1);
  // The label counts in the full-resolution size, which may differ from the size of the image
  // shown.
  cropView_->setImageSize(originalImageSize_);
  cropView_->setZoomScale(1);
  // The crop view reaches kPhotoMargin past the photo on each side. The area above was reduced by
  // the same margin, so a photo of full width gives a crop view exactly as wide as the screen
  // view.
  cropView_->setFrame(scrollView_->frame().insetBy(-kPhotoMargin, -kPhotoMargin));
  cropView_->setNeedsLayout();
  placeCovers();
  cropRatioView_->setCropImage(std::move(image));
}

// Dims the four areas around the crop view's frame; it must run after that frame is set.
void oZCropViewController::placeCovers() {
  for (const auto& cover : covers_) cover->removeFromSuperview();
  covers_.clear();
  const Rect f = cropView_->frame();
  const Size v = view()->bounds().size;
  const std::pair<Rect, uint32_t> places[] = {
      {{0, 0, v.width, f.y()},
       AutoresizingFlexibleWidth | AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin},
      {{0, f.maxY(), v.width, v.height - f.maxY()},
       AutoresizingFlexibleWidth | AutoresizingFlexibleHeight | AutoresizingFlexibleTopMargin},
      {{0, f.y(), f.x(), f.height()},
       AutoresizingFlexibleWidth | AutoresizingFlexibleHeight | AutoresizingFlexibleRightMargin},
      {{f.maxX(), f.y(), f.x(), f.height()},
       AutoresizingFlexibleWidth | AutoresizingFlexibleHeight | AutoresizingFlexibleLeftMargin},
  };
  for (const auto& [frame, mask] : places) {
    auto cover = View::make<View>(frame);
    cover->setBackgroundColor(Color::black(kCoverAlpha));
    cover->setAutoresizingMask(mask);
    view()->insertSubviewBelowSubview(cover, cropRatioContainer_);
    covers_.push_back(cover);
  }
}

void oZCropViewController::updateImage(Image image) {
  // Fitting the photo gives the strip its thumbnails too.
  if (!image.isEmpty() && scrollView_) {
    cropImage(std::move(image));
    return;
  }
  // Before the first layout there is no photo view to fit into, so only the strip gets the image.
  if (cropRatioView_) cropRatioView_->setCropImage(std::move(image));
}

void oZCropViewController::updateImageAndSize(const Image& image) {
  // imageView_ and cropView_ are created together, so this one check covers both.
  if (!imageView_) return;
  imageView_->setImage(image);
  cropView_->setImageSize(image.size());
  cropRatioView_->setCropImage(image);
}

// Converts from fractions of the visible window to fractions of the whole photo. At zoom 2 with a
// 300 wide window and offset 150, a full-width rectangle gives x = 0/2 + 150/600 = 0.25 and width
// 1/2, the middle half.
Rect oZCropViewController::getCropRect() const {
  if (!cropView_ || !scrollView_) return {0, 0, 1, 1};
  const Rect r = cropView_->getCropRect();
  const auto z = static_cast<float>(scrollView_->zoomScale());
  const plat::Point o = scrollView_->contentOffset();
  const Size s = scrollView_->bounds().size;
  return {r.x() / z + o.x / (s.width * z), r.y() / z + o.y / (s.height * z), r.width() / z, r.height() / z};
}

std::optional<KPNumberPair> oZCropViewController::getFixedSize() const {
  const auto selected = cropRatioView_ ? cropRatioView_->selectedAspect() : std::nullopt;
  if (!selected || !selected->isPixelFormat()) return std::nullopt;
  return KPNumberPair::pairWithAB(selected->width(), selected->height());
}

void oZCropViewController::accept() {
  // Before the first layout there is no image view, so the image that was handed in is reported,
  // with the full rectangle.
  if (auto d = delegate())
    d->imageCroppedCropRectFixedSize(imageView_ ? imageView_->image() : imageToCrop_, getCropRect(),
                                     getFixedSize());
}

void oZCropViewController::cropAspectSelected(const KPAspectInfo& info) {
  if (cropView_) cropView_->setAspectInfo(info);
}

void oZCropViewController::scaleImage(float factor) {
  // The factor is relative to the present zoom: 2 and then 1.5 ask for 3. This and moveImage need
  // the scroll view, so layout must have run first.
  scrollView_->setZoomScale(scrollView_->zoomScale() * factor);
}

// The movement is in fractions of the window. It is subtracted, so the photo follows the fingers:
// 0.1 of a 300 wide window lowers the offset by 30. The offset is held between 0 and the overhang,
// which is 300 at zoom 2 and 0 at zoom 1, where nothing can move.
void oZCropViewController::moveImage(Size movement) {
  const plat::Point o = scrollView_->contentOffset();
  const Size s = scrollView_->bounds().size;
  const double z = scrollView_->zoomScale();
  scrollView_->setContentOffsetAnimated(
      {std::min(std::max(o.x - movement.width * s.width, 0.0), s.width * z - s.width),
       std::min(std::max(o.y - movement.height * s.height, 0.0), s.height * z - s.height)},
      false);
}

void oZCropViewController::resetZoom() {
  scrollView_->setZoomScaleAnimated(1, true);
  cropRatioView_->reset();
}

std::shared_ptr<View> oZCropViewController::viewForZoomingInScrollView(ScrollView&) {
  return imageView_;
}

void oZCropViewController::willMoveToParentViewController(ViewController* parent) {
  ViewController::willMoveToParentViewController(parent);
  // A null parent means removal; the second test ignores it for a controller that had no parent to
  // leave.
  if (parent || !parentViewController()) return;
  if (auto d = delegate()) d->cropperCancelled();
}
