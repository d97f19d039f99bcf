#pragma once

// Receives the nudge popup's steps, in screen directions, and its closing;
// moving the object and recording the result are the delegate's business.

class KPStepMoveDelegate {
 public:
  virtual ~KPStepMoveDelegate() = default;
  virtual void stepMoveUp() = 0;
  virtual void stepMoveDown() = 0;
  virtual void stepMoveLeft() = 0;
  virtual void stepMoveRight() = 0;
  // The popup has left the screen.
  virtual void stepMoveClosed() = 0;
};
