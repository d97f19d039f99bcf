#pragma once

// The transparent view over the canvas while a feature runs. It turns panel
// and canvas changes into parameter dictionaries and queues them, oldest
// first, until the host hands them to the feature's filter.
//
// What it promises:
// - pushParams, popParams and hasParamInQueue may be called from any thread;
//   each holds the view's lock for its whole run.
// - Every layout pass pushes an empty dictionary, so the host runs the filter
//   once more with the store's values after a resize or rotation.
// - publishStoreKeys (for subclasses' publishParams) throttles intermediate
//   changes to one dictionary per minimumPublishInterval on the view's clock,
//   never drops a final change, and numbers dictionaries with a strictly
//   increasing "paramID"; "mustRender" carries the store's finalChange.
// What it leaves to callers: every other hook is a no-op here; the view
// takes no touches itself (the canvas gesture layer calls its touch methods
// as its target view).

#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class KPToolViewDelegate;

class KPToolView : public plat::ui::View {
 public:
  static constexpr double kDefaultPublishIntervalMs = 1000.0 / 60.0;

  void pushParams(plat::Value params);
  std::optional<plat::Value> popParams();
  bool hasParamInQueue();
  // Forgets every queued dictionary; how many there were.
  size_t dropQueuedParams();

  // The feature is cancelled: the view puts back what it took off the layer.
  virtual void cleanup() {}
  virtual bool isTextEditor() const { return false; }
  virtual std::vector<plat::Value> getEditedText() const { return {}; }
  virtual bool isShapeEditor() const { return false; }
  virtual std::vector<plat::Value> getEditedShapes() const { return {}; }
  virtual bool enableSingleTouchPan() const { return false; }
  virtual void undo() {}
  virtual void redo() {}
  virtual void scrollViewZooming() {}
  virtual void scrollViewZoomed() {}
  virtual void maskToolsDone() {}
  virtual void maskToolsWillStart() {}
  virtual void applySettings(const plat::Value& /*settings*/) {}
  virtual void enableZoom(bool /*enable*/) {}
  virtual void publishParams() {}
  virtual void paramsChanging() {}
  virtual void paramsChanged() {}
  // 2 = left button 3, 3 = right button 1, 4 = right button 2; true when handled.
  virtual bool customButtonPressed(int /*button*/) { return false; }
  virtual void finalizeParams() {}

  // Touches forwarded by the canvas gesture layer; the base ignores them and
  // passes nothing on.
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}

  virtual bool zooming() const { return zooming_; }
  virtual void setZooming(bool zooming) { zooming_ = zooming; }
  bool isZoomable() const { return isZoomable_; }

  std::shared_ptr<KPToolViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPToolViewDelegate>& delegate) { delegate_ = delegate; }

  // The clock the publishing throttle reads; the main run loop's unless set.
  void setClock(std::shared_ptr<plat::Clock> clock) { clock_ = std::move(clock); }
  int32_t lastParamID() const { return mParamID; }

 protected:
  explicit KPToolView(plat::Rect frame = {});
  void layoutSubviews() override;

  // Subclasses that publish override it; 1000/60 ms unless they say otherwise.
  virtual double minimumPublishIntervalMs() const { return kDefaultPublishIntervalMs; }
  // The publishing rule: a dictionary of `keys` with the store's values, then
  // `extra`, then "mustRender" (unless `withMustRender` is false) and
  // "paramID", pushed unless throttled. True when pushed.
  bool publishStoreKeys(const std::vector<std::string_view>& keys, const plat::Value::Dictionary& extra = {},
                        bool withMustRender = true);
  // Seconds on the view's clock.
  double clockNow() const;

  // Seconds on the view's clock of the last published dictionary; never
  // published reads as the distant past, so the first change always goes out.
  double mLastPublishTime = -std::numeric_limits<double>::infinity();
  int32_t mParamID = 0;

 private:
  std::mutex queueLock_;
  std::deque<plat::Value> queue_;
  bool zooming_ = false;
  bool isZoomable_ = true;
  std::weak_ptr<KPToolViewDelegate> delegate_;
  std::shared_ptr<plat::Clock> clock_;
};
