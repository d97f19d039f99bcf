/*
 * Keeps what distinguishes one tool's view from another (keys, render flag, reset method) and uses
 * it when publishing and on destruction. The keys are views, so their text must outlive the
 * object.
 */
#include "colortools/KPColorToolView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

KPColorToolView::KPColorToolView(plat::Rect frame, std::vector<std::string_view> keys, bool sendsMustRender,
                                 Reset reset)
    : KPToolView(frame),
      keys_(std::move(keys)),
      sendsMustRender_(sendsMustRender),
      reset_(reset),
      store_(oZAppData::getAppData()->featureSettings()) {}

// The weak pointer does not keep the store alive: if it is already gone, or no reset method was
// given, nothing is reset.
KPColorToolView::~KPColorToolView() {
  if (const auto store = store_.lock(); store && reset_) ((*store).*reset_)();
}

void KPColorToolView::publishParams() {
  publishStoreKeys(keys_, extraParams(), sendsMustRender_);
}
