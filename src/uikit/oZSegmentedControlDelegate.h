/*
 * Interface through which a segmented control reports its selected index.
 */
#pragma once

class oZSegmentedControl;

class oZSegmentedControlDelegate {
 public:
  virtual ~oZSegmentedControlDelegate() = default;
  virtual void segmentControlSegmentSelected(oZSegmentedControl& control, int index) = 0;
};
