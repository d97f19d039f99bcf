#pragma once

// Tells a popup whether a new touch anywhere on the screen fell inside one of
// its views or outside all of them, before the touched view hears of it: the
// editor state hands it every touch event ahead of dispatch. It registers
// itself when made and is held weakly there, so it stops observing when its
// owner lets it go. Main thread only.

#include <memory>
#include <vector>

#include "core/KPTouchEventObserver.h"
#include "platform/ui/View.h"

class KPTouchObserverDelegate;

class KPTouchObserver : public KPTouchEventObserver, public std::enable_shared_from_this<KPTouchObserver> {
 public:
  // A new observer, registered with the editor state.
  static std::shared_ptr<KPTouchObserver> create();

  std::shared_ptr<KPTouchObserverDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPTouchObserverDelegate> delegate) { delegate_ = std::move(delegate); }
  // Null is ignored; a view may be listed twice.
  void addObserveView(std::shared_ptr<plat::ui::View> view);
  // Escape closes `popup` while it is shown, as a touch outside does.
  void closeOnEscape(const std::shared_ptr<plat::ui::View>& popup);
  // Removes the first entry of that very view.
  void removeObserverView(const plat::ui::View* view);
  const std::vector<std::shared_ptr<plat::ui::View>>& observedViews() const { return mViewsToObserve; }

  void eventOccured(const plat::ui::Event& event) override;

  class ConstructionKey {
    friend class KPTouchObserver;
    ConstructionKey() = default;
  };
  explicit KPTouchObserver(ConstructionKey) {}

 private:
  std::vector<std::shared_ptr<plat::ui::View>> mViewsToObserve;
  std::weak_ptr<KPTouchObserverDelegate> delegate_;
};
