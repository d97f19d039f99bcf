#pragma once

// Receives the Kova main screen's context-button events. Button indexes: 0
// to 2 the left buttons 1 to 3, 3 to 5 the right buttons 1 to 3; setID is
// the ID of the set shown.

#include <cstdint>

class KPContextButtonDelegate {
 public:
  virtual ~KPContextButtonDelegate() = default;
  virtual void contextButtonReleasedInside(int64_t button, int64_t setID) = 0;
  virtual void contextButtonPressed(int64_t button, int64_t setID) = 0;
  virtual void contextButtonReleasedOutside(int64_t button, int64_t setID) = 0;
  virtual void contextAcceptButtonReleased(int64_t setID) = 0;
};
