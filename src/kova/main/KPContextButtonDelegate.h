#pragma once

// Receives the Kova main screen's context-button events while its set is
// shown. Button indexes: 0 to 2 the left buttons 1 to 3, 3 to 5 the right
// buttons 1 to 3; setID is the ID of the set shown.

#include <cstdint>

class KPContextButtonDelegate {
 public:
  virtual ~KPContextButtonDelegate() = default;
  // Released inside.
  virtual void contextButtonTapped(int64_t index, int64_t setID) = 0;
  // Pressed.
  virtual void contextButtonTouchedDown(int64_t index, int64_t setID) = 0;
  // A press that ended outside the button.
  virtual void contextButtonReleasedOutside(int64_t index, int64_t setID) = 0;
  virtual void acceptButtonTapped(int64_t setID) = 0;
};
