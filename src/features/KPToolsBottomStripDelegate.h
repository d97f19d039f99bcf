#pragma once

// The host of the feature category strip: told which feature the user
// picked.

class oZEditFeature;

class KPToolsBottomStripDelegate {
 public:
  virtual ~KPToolsBottomStripDelegate() = default;
  virtual void bottomStripFeatureSelected(const oZEditFeature& feature) = 0;
};
