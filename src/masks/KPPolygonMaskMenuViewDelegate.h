#pragma once

// What the polygon's delete menu asks of its tool.
class KPPolygonMaskMenuViewDelegate {
 public:
  virtual ~KPPolygonMaskMenuViewDelegate() = default;
  virtual void deleteCurrentPoint() = 0;
  virtual void menuDismissed() = 0;
};
