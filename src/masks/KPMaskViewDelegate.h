#pragma once

// What a screen hosting the mask view does when touches end on it.

class KPMaskViewDelegate {
 public:
  virtual ~KPMaskViewDelegate() = default;
  // At the start of every touch end, also while touches are ignored.
  virtual void maskViewTouchEnded() = 0;
  // At a touch end while touches are ignored (a panel or menu is open).
  virtual void maskViewTouched() = 0;
};
