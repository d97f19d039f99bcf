#pragma once

// The strip cell with a reset overlay (see KPStripCell): a cell of the editor's bottom strips, pickers and
// panels: selection tints icon and caption, so a selected, expanded cell shows both looks.

#include "uikit/KPStripCell.h"

class KPBottomStripCell : public KPStripCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPBottomStripCell";

  // Fades the reset overlay in or out.
  void showResetView(bool show) { fadeOverlay(show); }
  const std::shared_ptr<plat::ui::View>& resetView() const { return overlay(); }
  void setResetView(std::shared_ptr<plat::ui::View> view) { setOverlay(std::move(view)); }

 protected:
  explicit KPBottomStripCell(plat::Rect frame = {})
      : KPStripCell(frame, {.hasResetView = true, .selectionPaintsBase = false}) {}
};
