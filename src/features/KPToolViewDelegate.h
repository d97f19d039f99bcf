#pragma once

// The host of a running tool view.

class KPToolViewDelegate {
 public:
  virtual ~KPToolViewDelegate() = default;
  // The view changed store values itself: the settings panel re-reads them.
  virtual void toolSettingsNeedsSync() = 0;
  // Canvas-handle changes for hosts that render directly instead of reading
  // the queue: intermediate (throttled like publishing) and final.
  virtual void toolViewParamsChanging() {}
  virtual void toolViewParamsChanged() {}
};
