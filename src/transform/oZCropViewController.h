#pragma once

// The import crop dialog: the photo, zoomable and movable with two fingers,
// under a crop rectangle, with the strip of ratios and pixel formats below.
// The accept button reports the rectangle in fractions of the shown image
// (origin top-left) and, for a pixel format, its size; it leaves closing the
// dialog to the delegate. Leaving the navigation stack, for whatever reason
// and also after an accept, reports a cancel. Set the delegate, images,
// sizes and margin before pushing it. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "transform/KPCropRatioDelegate.h"
#include "transform/KPNumberPair.h"
#include "transform/oZCropHelperViewDelegate.h"

namespace plat::ui {
class ImageView;
}
class KPCropRatioView;
class oZCropView;
class oZCropViewDelegate;
class oZScrollView;

class oZCropViewController : public plat::ui::ViewController,
                             public KPCropRatioDelegate,
                             public oZCropHelperViewDelegate,
                             public plat::ui::ScrollViewDelegate {
 public:
  static constexpr double kStripHeight = 100;
  static constexpr double kPhotoMargin = 10;
  static constexpr float kMaximumZoom = 10;

  std::shared_ptr<oZCropViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZCropViewDelegate>& delegate) { delegate_ = delegate; }
  const plat::graphics::Image& imageToCrop() const { return imageToCrop_; }
  void setImageToCrop(plat::graphics::Image image) { imageToCrop_ = std::move(image); }
  // The photo's full-resolution size, which the size label counts in.
  plat::Size originalImageSize() const { return originalImageSize_; }
  void setOriginalImageSize(plat::Size size) { originalImageSize_ = size; }
  // Space kept free below the strip.
  double bottomMargin() const { return bottomMargin_; }
  void setBottomMargin(double margin) { bottomMargin_ = margin; }
  // Kept for the callers; the dialog has no cancel control.
  bool disableCancelButton() const { return disableCancelButton_; }
  void setDisableCancelButton(bool disable) { disableCancelButton_ = disable; }
  bool originalSwipeBackGesture() const { return originalSwipeBackGesture_; }

  // Shows another photo in the dialog on screen; an empty image keeps the previous fit.
  void updateImage(plat::graphics::Image image);
  // Shows the image and counts the label in its size, without refitting.
  void updateImageAndSize(const plat::graphics::Image& image);
  // What accept would report.
  plat::Rect getCropRect() const;
  std::optional<KPNumberPair> getFixedSize() const;
  void accept();

  const std::shared_ptr<plat::ui::View>& cropRatioContainer() const { return cropRatioContainer_; }
  const std::shared_ptr<KPCropRatioView>& cropRatioView() const { return cropRatioView_; }
  const std::shared_ptr<oZScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<oZCropView>& cropView() const { return cropView_; }

  void cropAspectSelected(const KPAspectInfo& info) override;
  void scaleImage(float factor) override;
  void moveImage(plat::Size movement) override;
  void resetZoom() override;
  std::shared_ptr<plat::ui::View> viewForZoomingInScrollView(plat::ui::ScrollView&) override;
  void willMoveToParentViewController(plat::ui::ViewController* parent) override;

 protected:
  oZCropViewController() = default;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void layout();
  void rebuildPhotoViews();
  void cropImage(plat::graphics::Image image);
  void placeCovers();
  // How far the navigation bar reaches over this view.
  double topBarHeight() const;

  std::weak_ptr<oZCropViewDelegate> delegate_;
  plat::graphics::Image imageToCrop_;
  plat::Size originalImageSize_;
  double bottomMargin_ = 0;
  bool disableCancelButton_ = false;
  bool originalSwipeBackGesture_ = false;
  std::shared_ptr<plat::ui::View> cropRatioContainer_;
  double cropRatioHeight_ = kStripHeight;
  std::shared_ptr<KPCropRatioView> cropRatioView_;
  std::shared_ptr<oZScrollView> scrollView_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<oZCropView> cropView_;
  std::vector<std::shared_ptr<plat::ui::View>> covers_;
  plat::Size lastLayoutSize_;
};
