/*
 * Sorts new touches into inside or outside a list of views and reports to the delegate. Escape
 * ends in the same touchedOutside call, so the delegate needs only one way to close. Listed views
 * are kept alive until removed, while the delegate is held weakly and reports are dropped once it
 * is gone.
 */
#include "uikit/KPTouchObserver.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "platform/ui/Event.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Touch.h"
#include "uikit/KPTouchObserverDelegate.h"

std::shared_ptr<KPTouchObserver> KPTouchObserver::create() {
  // The key lets make_shared use a public constructor while steering other code through create,
  // and so through registration.
  auto observer = std::make_shared<KPTouchObserver>(ConstructionKey{});
  oZAppData::getAppData()->registerTouchEventObserver(observer);
  return observer;
}

void KPTouchObserver::addObserveView(std::shared_ptr<plat::ui::View> view) {
  if (view) mViewsToObserve.push_back(std::move(view));
}

void KPTouchObserver::closeOnEscape(const std::shared_ptr<plat::ui::View>& popup) {
  // Held weakly so that the stored action does not keep the observer alive.
  std::weak_ptr<KPTouchObserver> weak = weak_from_this();
  plat::ui::KeyCommands::setCloseAction(popup, [weak] {
    const auto self = weak.lock();
    const auto host = self ? self->delegate() : nullptr;
    if (host) host->touchedOutside(*self);
  });
}

void KPTouchObserver::removeObserverView(const plat::ui::View* view) {
  const auto it = std::find_if(mViewsToObserve.begin(), mViewsToObserve.end(),
                               [view](const auto& observed) { return observed.get() == view; });
  if (it != mViewsToObserve.end()) mViewsToObserve.erase(it);
}

void KPTouchObserver::eventOccured(const plat::ui::Event& event) {
  if (mViewsToObserve.empty()) return;
  // The delegate may change the list from its callback.
  const auto views = mViewsToObserve;
  bool outside = false;
  for (const auto& touch : event.allTouches()) {
    if (touch->phase() != plat::ui::TouchPhase::Began) continue;
    for (const auto& view : views) {
      if (!view->bounds().contains(touch->locationInView(view.get()))) continue;
      if (auto listener = delegate()) listener->touchedInsideOnView(*this, *view);
      // One hit settles the whole event: if two fingers land together, one outside and one inside,
      // only the inside touch is reported, in whichever order they come.
      return;
    }
    outside = true;
  }
  if (!outside) return;
  if (auto listener = delegate()) listener->touchedOutside(*this);
}
