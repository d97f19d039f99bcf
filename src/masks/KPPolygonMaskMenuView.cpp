/*
 * Ties the shared edit menu to this view: showing it registers an observer for the hide
 * notification, and either that notification or the destructor removes the observer, while Delete
 * and taps go to a weakly held delegate that may already be gone.
 */
#include "masks/KPPolygonMaskMenuView.h"

#include "masks/KPPolygonMaskMenuViewDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MenuController.h"

KPPolygonMaskMenuView::~KPPolygonMaskMenuView() {
  // The observer's callback captures a raw `this`, so a view destroyed while the menu is still up
  // has to be unregistered here, or a later notification would call into freed memory.
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void KPPolygonMaskMenuView::showMenuAtPoint(plat::Point point) {
  auto& menu = plat::ui::MenuController::sharedMenuController();
  // The menu keeps its item after this call returns, so the item holds the view weakly and does
  // nothing once the view is gone. The view must already be owned by a shared_ptr when this runs.
  const std::weak_ptr<KPPolygonMaskMenuView> weakSelf =
      std::static_pointer_cast<KPPolygonMaskMenuView>(shared_from_this());
  menu.setMenuItems({{L("Delete"), [weakSelf] {
                        if (const auto self = weakSelf.lock()) self->deleteCurrentPoint();
                      }}});
  menu.showMenuFromViewRect(*this, {point, {0, 0}});
  plat::NotificationCenter::defaultCenter().addObserver(
      this, plat::ui::kMenuControllerDidHideMenuNotification, nullptr,
      [this](const plat::Notification&) { didHideEditMenu(); });
}

void KPPolygonMaskMenuView::didHideEditMenu() {
  plat::NotificationCenter::defaultCenter().removeObserver(this,
                                                           plat::ui::kMenuControllerDidHideMenuNotification);
}

void KPPolygonMaskMenuView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event& event) {
  plat::ui::View::touchesBeganWithEvent(touches, event);
  plat::ui::MenuController::sharedMenuController().hideMenu();
  if (const auto host = delegate()) host->menuDismissed();
}

void KPPolygonMaskMenuView::deleteCurrentPoint() {
  if (const auto host = delegate()) host->deleteCurrentPoint();
}
