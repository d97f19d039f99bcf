#pragma once

// The picker's Paste source: an image on the general pasteboard (or in the
// local file its URL names) is shown at once in an embedded crop dialog and
// delivered by the picker's accept button; without one, a short
// explanation. Checks closer than a second to the previous one are skipped.
// Remote URLs are never read: a paste does not wait on the network.
// Main thread, except the question whether the pasteboard holds anything.

#include <memory>
#include <optional>

#include "io/picker/KPPasteBoardContainerDelegate.h"
#include "io/picker/KPPhotoSourceViewController.h"
#include "transform/oZCropViewDelegate.h"

namespace plat::ui {
class BarButtonItem;
class Label;
}  // namespace plat::ui
class oZCropViewController;

class KPPasteBoardContainer : public KPPhotoSourceViewController, public oZCropViewDelegate {
 public:
  static constexpr double kThrottleMilliseconds = 1000;

  // Process-wide: forgets the last check's time (tests).
  static void resetLastCheck();

  void sourceSelected() override;
  std::optional<plat::graphics::Image> getImageAndCropRect(plat::Rect& cropRect) override;
  std::optional<KPNumberPair> getFixedSize() override;
  void cleanup() override;

  void checkPasteboard();
  bool showCropViewController();
  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show);
  void cancel();
  std::shared_ptr<KPPasteBoardContainerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPPasteBoardContainerDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<oZCropViewController>& cropViewController() const { return mCropViewController_; }
  const std::optional<plat::graphics::Image>& pastedImage() const { return mPastedImage_; }
  const std::shared_ptr<plat::ui::Label>& headerLabel() const { return headerLabel_; }
  const std::shared_ptr<plat::ui::Label>& descriptionLabel() const { return descriptionLabel_; }

  void imageCroppedCropRectFixedSize(const plat::graphics::Image& image, const plat::Rect& cropRect,
                                     std::optional<KPNumberPair> fixedSize) override;
  void cropperCancelled() override {}

 protected:
  KPPasteBoardContainer() = default;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void applyCheck(bool holdsSomething);
  void popToSource();

  std::shared_ptr<oZCropViewController> mCropViewController_;
  std::optional<plat::graphics::Image> mPastedImage_;
  std::shared_ptr<plat::ui::BarButtonItem> mRightButton_;
  bool showCancelButton_ = false;
  bool cleaningUp_ = false;
  std::weak_ptr<KPPasteBoardContainerDelegate> delegate_;
  std::shared_ptr<plat::ui::Label> headerLabel_;
  std::shared_ptr<plat::ui::Label> descriptionLabel_;
};
