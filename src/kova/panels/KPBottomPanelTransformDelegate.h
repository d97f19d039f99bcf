#pragma once

// The transform section's answers to its panel.

class KPBottomPanelTransformDelegate {
 public:
  virtual ~KPBottomPanelTransformDelegate() = default;
  // The panel has slid out.
  virtual void transformPanelDidClose() = 0;
  // The close button was tapped or a drag of the panel began.
  virtual void transformPanelWillClose() = 0;
  // A toggle of the settings level changed a preference.
  virtual void transformPanelSettingsChanged() = 0;
  // Settings was chosen; the settings level slides in right after.
  virtual void transformPanelSettingsOpened() = 0;
  virtual void transformPanelFlipH() = 0;
  virtual void transformPanelFlipV() = 0;
  virtual void transformPanelFitToBase() = 0;
  virtual void transformPanelBlend() = 0;
};
