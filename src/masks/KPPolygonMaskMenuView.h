#pragma once

// A transparent view over the top-most screen that shows the edit menu with
// one item, "Delete", for the polygon's selected vertex. A tap anywhere on it
// hides the menu and tells the delegate that the menu was dismissed.

#include <memory>

#include "platform/ui/View.h"

class KPPolygonMaskMenuViewDelegate;

class KPPolygonMaskMenuView : public plat::ui::View {
 public:
  ~KPPolygonMaskMenuView() override;

  bool canBecomeFirstResponder() const override { return true; }
  void showMenuAtPoint(plat::Point point);
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void deleteCurrentPoint();

  std::shared_ptr<KPPolygonMaskMenuViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPPolygonMaskMenuViewDelegate>& delegate) { delegate_ = delegate; }

 protected:
  using plat::ui::View::View;

 private:
  void didHideEditMenu();

  std::weak_ptr<KPPolygonMaskMenuViewDelegate> delegate_;
};
