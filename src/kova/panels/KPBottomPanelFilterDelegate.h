#pragma once

// The filter section's answers to its panel.

#include <cstdint>

class KPBottomPanelFilterDelegate {
 public:
  virtual ~KPBottomPanelFilterDelegate() = default;
  // The panel has slid out.
  virtual void filterPanelDidClose() = 0;
  // The close button was tapped or a drag of the panel began.
  virtual void filterPanelWillClose() = 0;
  // A category other than the current one was chosen.
  virtual void filterPanelCategorySelected(int64_t category) = 0;
  // The current category was chosen again while active on the layer.
  virtual void filterPanelResetCategory(int64_t category) = 0;
  // The current category was chosen again while not active.
  virtual void filterPanelCategoryTappedAgain() = 0;
  virtual void filterPanelWillMergeText() = 0;
  virtual void filterPanelTextMerged() = 0;
};
