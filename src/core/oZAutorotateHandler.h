#pragma once

// Follows the device orientation on phones (1 portrait, 3 and 4 the two
// landscape orientations). The prelude is optional: a handler that wants it
// answers true from handlesPreludeChangeOrientation().

#include <cstdint>

class oZAutorotateHandler {
 public:
  virtual ~oZAutorotateHandler() = default;
  virtual void changeOrientationTo(int64_t orientation) = 0;
  virtual bool handlesPreludeChangeOrientation() const { return false; }
  virtual void preludeChangeOrientationTo(int64_t) {}
};
