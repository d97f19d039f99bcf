#pragma once

// The tool section's answers to its home bar's four entries.

class KPMainBottomBarDelegate {
 public:
  virtual ~KPMainBottomBarDelegate() = default;
  virtual void mainBottomBarTools() = 0;
  virtual void mainBottomBarCastShadow() = 0;
  virtual void mainBottomBarFilter() = 0;
  virtual void mainBottomBarBlend() = 0;
};
