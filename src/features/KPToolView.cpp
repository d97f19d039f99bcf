/*
 * Queues parameter dictionaries under a lock and builds them from the feature store at a limited
 * rate. Layout passes go straight to pushParams, while publishStoreKeys applies the throttle and
 * the numbering first; consumers take the oldest entry with popParams.
 */
#include "features/KPToolView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

KPToolView::KPToolView(plat::Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void KPToolView::layoutSubviews() {
  View::layoutSubviews();
  pushParams(plat::Value::dictionary());
}

void KPToolView::pushParams(plat::Value params) {
  std::lock_guard guard(queueLock_);
  queue_.push_back(std::move(params));
}

std::optional<plat::Value> KPToolView::popParams() {
  std::lock_guard guard(queueLock_);
  // nullopt means an empty queue, which differs from the empty dictionary a layout pass pushes.
  if (queue_.empty()) return std::nullopt;
  plat::Value oldest = std::move(queue_.front());
  queue_.pop_front();
  return oldest;
}

bool KPToolView::hasParamInQueue() {
  std::lock_guard guard(queueLock_);
  return !queue_.empty();
}

size_t KPToolView::dropQueuedParams() {
  std::lock_guard guard(queueLock_);
  const size_t count = queue_.size();
  queue_.clear();
  return count;
}

double KPToolView::clockNow() const {
  return (clock_ ? clock_ : plat::RunLoop::main().clock())->now();
}

bool KPToolView::publishStoreKeys(const std::vector<std::string_view>& keys,
                                  const plat::Value::Dictionary& extra, bool withMustRender) {
  const auto store = oZAppData::getAppData()->featureSettings();
  const double now = clockNow();
  const bool finalChange = store->finalChange();
  // At 1000 / 60 = 16.7 ms, an intermediate change 10 ms after the last dictionary is dropped and
  // one after 20 ms goes out. Nothing of a dropped change is queued; the next dictionary reads the
  // store afresh.
  if (!finalChange && (now - mLastPublishTime) * 1000 < minimumPublishIntervalMs()) return false;
  mLastPublishTime = now;
  ++mParamID;
  plat::Value::Dictionary params;
  for (std::string_view key : keys) {
    // A key the store lacks is left out.
    if (auto value = store->valueForKey(key)) params.set(key, std::move(*value));
  }
  for (const auto& [key, value] : extra) params.set(key, value);
  if (withMustRender) params.set("mustRender", finalChange);
  params.set("paramID", mParamID);
  pushParams(plat::Value(std::move(params)));
  return true;
}
