#pragma once

// The owner of the offer of the Kova interface. The screen reports through
// its completion; nothing is sent here.

class KPNextUIOnBoardingDelegate {
 public:
  virtual ~KPNextUIOnBoardingDelegate() = default;
};
