#pragma once

// The strip cell of the category strips (see KPStripCell), without a reset
// overlay: selection tints icon and caption, and the feature category
// strip also marks cells expanded.

#include "uikit/KPStripCell.h"

class KPEditToolCell : public KPStripCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPEditToolCell";

 protected:
  explicit KPEditToolCell(plat::Rect frame = {}) : KPStripCell(frame, {.hasResetView = false}) {}
};
