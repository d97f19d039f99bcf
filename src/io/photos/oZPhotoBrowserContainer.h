#pragma once

// The picker's Photos source: the album browser once photo access is
// granted, else a notice with a button to the app's settings page while
// access is asked for. The first appearance in a run warns once about
// limited access. A tapped photo goes to the picker. Main thread only.

#include <array>
#include <memory>

#include "io/photos/oZPhotoBrowserViewDelegate.h"
#include "io/picker/KPPhotoSourceViewController.h"

namespace plat::ui {
class BarButtonItem;
class Button;
class Label;
}  // namespace plat::ui

class oZPhotoBrowserView;

class oZPhotoBrowserContainer : public KPPhotoSourceViewController, public oZPhotoBrowserViewDelegate {
 public:
  // Process-wide: whether the limited-access check of the first appearance ran (tests reset it).
  static void resetFirstAppearance();

  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show);
  double bottomMargin() const { return bottomMargin_; }
  void setBottomMargin(double margin) { bottomMargin_ = margin; }
  std::shared_ptr<oZPhotoBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZPhotoBrowserViewDelegate>& delegate);
  const std::shared_ptr<oZPhotoBrowserView>& browserView() const { return browserView_; }
  const std::array<std::shared_ptr<plat::ui::Label>, 4>& labels() const { return labels_; }
  const std::shared_ptr<plat::ui::Button>& takeMeThereButton() const { return takeMeThereButton_; }

  void showPhotos();
  void resetAll() override;
  void cancel();
  void openAppSettings();
  void requestPermissionToAccessPhotos();

  void assetSelectedFromView(const std::shared_ptr<const plat::photos::Asset>& asset,
                             plat::ui::View* cell) override;
  void photoBrowserViewCancelled() override {}

 protected:
  oZPhotoBrowserContainer() = default;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void buildNotice();
  void removeNotice();
  static bool accessGranted();

  std::shared_ptr<oZPhotoBrowserView> browserView_;
  std::shared_ptr<plat::ui::BarButtonItem> cancelButton_;
  bool showCancelButton_ = false;
  double bottomMargin_ = 0;
  std::weak_ptr<oZPhotoBrowserViewDelegate> delegate_;
  std::array<std::shared_ptr<plat::ui::Label>, 4> labels_;
  std::shared_ptr<plat::ui::Button> takeMeThereButton_;
};
