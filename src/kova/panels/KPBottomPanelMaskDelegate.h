#pragma once

// The mask section's answers to its panel. Every call names the panel.

class KPBottomPanelMask;

class KPBottomPanelMaskDelegate {
 public:
  virtual ~KPBottomPanelMaskDelegate() = default;
  // The panel has slid out.
  virtual void maskPanelDidClose(KPBottomPanelMask& panel) = 0;
  // The close button was tapped or a drag of the panel began.
  virtual void maskPanelWillClose(KPBottomPanelMask& panel) = 0;
  // Actions was tapped; the action level slides in right after.
  virtual void maskPanelActionsSelected(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelActionsWillClose(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelActionsDidClose(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelAutoSelected(KPBottomPanelMask& panel) = 0;
  // The Mask Tool item was selected, or deselected by a tap.
  virtual void maskPanelToolsToggled(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelClearSelected(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelInvertSelected(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelClipUpSelected(KPBottomPanelMask& panel) = 0;
  virtual void maskPanelBlurSelected(KPBottomPanelMask& panel) = 0;
  // Asked before every switch of the mode: whether the current mask tool
  // can work in restore mode.
  virtual bool maskPanelCanRestore(KPBottomPanelMask& panel) = 0;
  // Whether the Mask Tool item must show as selected.
  virtual bool maskPanelIsToolSelectorShown(KPBottomPanelMask& panel) = 0;
};
