#pragma once

// Base of the colour tools' views: publishes the tool's store keys (with or
// without "mustRender", as the tool sends it) through the throttled publish
// step of KPToolView, and returns the tool's group of the store to its
// defaults when the view is released, so the next opening starts afresh.

#include <memory>
#include <string_view>
#include <vector>

#include "features/KPToolView.h"

class oZFeatureSettingsStore;

class KPColorToolView : public KPToolView {
 public:
  using Reset = void (oZFeatureSettingsStore::*)();

  ~KPColorToolView() override;
  void publishParams() override;

 protected:
  KPColorToolView(plat::Rect frame, std::vector<std::string_view> keys, bool sendsMustRender, Reset reset);
  // Values the tool adds to each dictionary besides its store keys.
  virtual plat::Value::Dictionary extraParams() const { return {}; }

 private:
  std::vector<std::string_view> keys_;
  bool sendsMustRender_;
  Reset reset_;
  std::weak_ptr<oZFeatureSettingsStore> store_;
};
