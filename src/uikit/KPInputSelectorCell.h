#pragma once

// The strip cell with a reset overlay (see KPStripCell): a cell of the image-source strips: selection paints
// the base, overwriting the expanded look.

#include "uikit/KPStripCell.h"

class KPInputSelectorCell : public KPStripCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPInputSelectorCell";

  // Fades the reset overlay in or out.
  void showResetView(bool show) { fadeOverlay(show); }
  const std::shared_ptr<plat::ui::View>& resetView() const { return overlay(); }
  void setResetView(std::shared_ptr<plat::ui::View> view) { setOverlay(std::move(view)); }

 protected:
  explicit KPInputSelectorCell(plat::Rect frame = {})
      : KPStripCell(frame, {.hasResetView = true, .selectionPaintsBase = true}) {}
};
