#pragma once

// A client of the editor's render loop: called once per display-link tick on
// the main thread, while the loop is not paused.

class KPRenderLoop {
 public:
  virtual ~KPRenderLoop() = default;
  virtual void runRenderLoop() = 0;
  // Whether the client composites the canvas: such clients are called after
  // all others, so that what the others drew in a tick shows in its frame.
  virtual bool compositesCanvas() const { return false; }
};
