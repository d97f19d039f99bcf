#pragma once

// The one report of a Home tool's bottom bar: the tool closed (cancelled,
// accepted or slid away).

class KPHomeToolsBottomBar;

class KPHomeToolBottomBarDelegate {
 public:
  virtual ~KPHomeToolBottomBarDelegate() = default;
  virtual void homeToolBottomBarClosed(KPHomeToolsBottomBar& bar) = 0;
};
