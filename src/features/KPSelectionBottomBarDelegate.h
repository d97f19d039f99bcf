/*
 * Abstract callbacks that hand the bar's cancel or accept to its host.
 */
#pragma once

class KPSelectionBottomBarDelegate {
 public:
  virtual ~KPSelectionBottomBarDelegate() = default;
  virtual void selectionBottombarCancel() = 0;
  virtual void selectionBottombarAccept() = 0;
};
