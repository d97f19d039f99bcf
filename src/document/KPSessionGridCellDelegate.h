#pragma once

// The operations a session cell offers through its "more" button and its
// context menu.

class KPSessionGridCell;

class KPSessionGridCellDelegate {
 public:
  virtual ~KPSessionGridCellDelegate() = default;
  virtual void sessionGridCellTapped(KPSessionGridCell& cell) = 0;
  virtual void sessionGridCellDelete(KPSessionGridCell& cell) = 0;
  virtual void sessionGridCellDuplicate(KPSessionGridCell& cell) = 0;
  virtual void sessionGridCellPrune(KPSessionGridCell& cell) = 0;
};
