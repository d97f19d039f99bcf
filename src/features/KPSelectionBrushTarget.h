#pragma once

// What the selection bottom bar needs of the selection view that paints the
// selection: to rebuild its brush tip from the selection settings.

class KPSelectionBrushTarget {
 public:
  virtual ~KPSelectionBrushTarget() = default;
  virtual void brushParamsChanged() = 0;
};
