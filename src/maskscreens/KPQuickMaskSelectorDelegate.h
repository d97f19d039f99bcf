#pragma once

// What a mask tool picker tells its host (the mask page or the Kova mask
// section).

class KPQuickMaskSelectorDelegate {
 public:
  virtual ~KPQuickMaskSelectorDelegate() = default;
  // Runs the automatic mask of that kind (0 subject, 1 saliency).
  virtual void toolSelectorRunTool(int kind) = 0;
  virtual void toolSelectorSelectIndex(int index) = 0;
  virtual void toolSelectorMaskParamsChanged() = 0;
  virtual void toolSelectorMaskSettingsDisplayed() = 0;
  virtual void toolSelectorMaskSettingsRemoved() = 0;
};
