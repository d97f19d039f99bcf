#pragma once

// The pager of seven pages shown at the very first start. A small stage of
// photo cards tilts, stacks, fades and flattens from page to page; the last
// page announces the photo-library request. Skipping or finishing records
// once and for good that onboarding is done and tells the host, which
// dismisses the pager.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/ViewController.h"
#include "screens/KPOnbordingDelegate.h"

namespace plat::ui {
class Button;
class ImageView;
class Label;
class PageControl;
class SwipeGestureRecognizer;
class View;
}  // namespace plat::ui

class KPOnboardingViewController : public plat::ui::ViewController {
 public:
  static constexpr int kPageCount = 7;
  static constexpr double kPageAnimation = 0.9;
  // The small quad's place and side, as shares of the stage.
  static constexpr double kSmallQuadLeft = 0.427;
  static constexpr double kSmallQuadTop = 0.359;
  static constexpr double kSmallQuadSide = 0.288714285714286;

  std::shared_ptr<KPOnbordingDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPOnbordingDelegate>& delegate) { delegate_ = delegate; }

  // Actions.
  void skip();
  void next();
  void swipe(bool left);
  void startNow();
  void doAnimationForPage(int page);
  void setupViewsForPage(int page);
  void tilt3D(plat::ui::View& view, double tilt, double shift);
  void transformToFitQuad(plat::Point topLeft, plat::Point topRight, plat::Point bottomLeft,
                          plat::Point bottomRight, plat::ui::View& view);

  static plat::Rect boundingBoxForQuad(plat::Point topRight, plat::Point topLeft, plat::Point bottomLeft,
                                       plat::Point bottomRight);
  // The layer transform (anchor at the top left) that maps the rectangle
  // onto the quadrilateral.
  static plat::ui::Transform3D rectToQuad(plat::Rect rect, plat::Point topLeft, plat::Point topRight,
                                          plat::Point bottomLeft, plat::Point bottomRight);

  int currentPage() const;
  const std::vector<std::string>& pageMessages() const { return mPageMessages; }
  const std::shared_ptr<plat::ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<plat::ui::Button>& skipButton() const { return skipButton_; }
  const std::shared_ptr<plat::ui::Button>& nextButton() const { return nextButton_; }
  const std::shared_ptr<plat::ui::Label>& permissionLabel() const { return permissionLabel_; }
  const std::array<std::shared_ptr<plat::ui::Label>, 2>& labels() const { return mLabels; }
  int currentElementIndex() const { return mCurrentElementIndex; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  // Cards in the order 1, 2, 3, 1b, 2b, 3b.
  std::array<std::shared_ptr<plat::ui::ImageView>, 6> cards() const;

 protected:
  KPOnboardingViewController() = default;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillTransitionToSize(plat::Size size) override;

 private:
  void layoutViews();
  void changePage(int page);

  std::array<std::shared_ptr<plat::ui::Label>, 2> mLabels;
  int mCurrentElementIndex = 0;
  std::vector<std::string> mPageMessages;
  std::shared_ptr<plat::ui::ImageView> animatingView1;
  std::shared_ptr<plat::ui::ImageView> animatingView2;
  std::shared_ptr<plat::ui::ImageView> animatingView3;
  std::shared_ptr<plat::ui::ImageView> animatingView1b;
  std::shared_ptr<plat::ui::ImageView> animatingView2b;
  std::shared_ptr<plat::ui::ImageView> animatingView3b;
  std::weak_ptr<KPOnbordingDelegate> delegate_;

  std::shared_ptr<plat::ui::PageControl> pageControl_;
  std::shared_ptr<plat::ui::Label> permissionLabel_;
  std::shared_ptr<plat::ui::Button> skipButton_;
  std::shared_ptr<plat::ui::Button> nextButton_;
  std::shared_ptr<plat::ui::ImageView> appNameView_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::ImageView> imageBalloons_;
  std::array<std::shared_ptr<plat::ui::SwipeGestureRecognizer>, 2> swipes_;
};
