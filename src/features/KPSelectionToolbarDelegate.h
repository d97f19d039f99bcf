/*
 * Callbacks for the toolbar's taps; the host carries out the actual work.
 */
#pragma once

class KPSelectionToolbarDelegate {
 public:
  virtual ~KPSelectionToolbarDelegate() = default;
  virtual void selectionToolbarCancel() = 0;
  virtual void selectionToolbarAccept() = 0;
  virtual void selectionToolbarToogleViewLayer() = 0;
};
