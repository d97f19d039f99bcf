#pragma once

// What the Filter page's strip asks of its page: open a category, reset the
// open one, close the panels, and the two halves of a text merge.

class KPFilterBottomStripDelegate {
 public:
  virtual ~KPFilterBottomStripDelegate() = default;
  virtual void bottomStripFilterCatagory(int catagory) = 0;
  virtual void bottomStripResetFilterCatagory(int catagory) = 0;
  virtual void bottomStripHideFilterSettings() = 0;
  virtual void bottomStripTextWillMerge() = 0;
  virtual void bottomStripTextDidMerge() = 0;
};
