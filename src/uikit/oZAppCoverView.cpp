#include "uikit/oZAppCoverView.h"

#include <functional>
#include <memory>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TouchCatcherView.h"
#include "platform/ui/ViewController.h"

namespace {

std::weak_ptr<plat::ui::View>& freezeView() {
  static std::weak_ptr<plat::ui::View> view;
  return view;
}

void addFreezeView() {
  if (!freezeView().expired()) return;
  const auto top = plat::ui::ViewController::topMostController();
  if (!top) {
    plat::logWarning("Nothing on screen to freeze");
    return;
  }
  const auto host = top->view();
  auto blocker = plat::ui::View::make<plat::ui::TouchCatcherView>(std::function<void()>{}, host->bounds());
  blocker->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  host->addSubview(blocker);
  freezeView() = blocker;
}

void removeFreezeView() {
  if (auto view = freezeView().lock()) view->removeFromSuperview();
  freezeView().reset();
}

}  // namespace

void oZAppCoverView::coverAppWithMessageShowActivity(const std::string& message, bool showActivity) {
  plat::logInfo("Cover: {}{}", message, showActivity ? " (busy)" : "");
}

void oZAppCoverView::uncover() {
  plat::logDebug("Cover removed");
}

void oZAppCoverView::freezeUI() {
  plat::DispatchQueue::main().sync(addFreezeView);
}

void oZAppCoverView::unfreezeUI() {
  plat::DispatchQueue::main().sync(removeFreezeView);
}

bool oZAppCoverView::isFrozen() {
  return !freezeView().expired();
}
