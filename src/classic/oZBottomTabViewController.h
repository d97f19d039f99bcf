#pragma once

// The five-tab bar under the classic canvas (Layers, Transform, Mask, Filter,
// Editor). It never switches pages itself: a touch picks a tab by plain
// arithmetic on the bar's width (whole fifths, the last tab taking what is
// left over), highlights it and tells the delegate, which may move it back
// with moveToTab. Its icons turn upright when a phone rotates. Main thread
// only.

#include <array>
#include <memory>
#include <string>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class ImageView;
class Label;
class View;
}  // namespace plat::ui
class oZBottomTabBarDelegate;

class oZBottomTabViewController : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  static constexpr int kTabCount = 5;
  static constexpr double kTabHeight = 44;

  std::shared_ptr<oZBottomTabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<oZBottomTabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // The tab under x for a bar of this width.
  static int tabIndexForLocation(double x, double width);
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  // Highlights the tab without telling the delegate.
  void selectTab(int index);
  // selectTab, and the tab becomes the current one.
  void moveToTab(int index);
  int currentSelectedTab() const { return currentSelectedTab_; }
  void changeOrientationTo(int64_t orientation) override;
  void rotateIconsToOrientationAnimated(int64_t orientation, bool animated);

  std::shared_ptr<plat::ui::ImageView> iconView(int index) const;
  std::shared_ptr<plat::ui::Label> label(int index) const;
  std::shared_ptr<plat::ui::View> backgroundView(int index) const;
  std::shared_ptr<plat::ui::View> bottomPad() const { return bottomPad_; }
  void viewDidLayoutSubviews();

 protected:
  oZBottomTabViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  static bool validIndex(int index) { return index >= 0 && index < kTabCount; }
  void styleTab(int index, bool highlighted);

  std::array<std::shared_ptr<plat::ui::ImageView>, kTabCount> iconViews_;
  std::array<std::shared_ptr<plat::ui::Label>, kTabCount> labelViews_;
  std::array<std::shared_ptr<plat::ui::View>, kTabCount> bgViews_;
  std::array<std::string, kTabCount> iconNames_;
  int currentSelectedTab_ = 0;
  std::shared_ptr<plat::ui::View> bottomPad_;
  std::weak_ptr<oZBottomTabBarDelegate> delegate_;
};
