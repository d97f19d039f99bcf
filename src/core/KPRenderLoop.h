#pragma once

// A client of the editor's render loop: called once per display-link tick on
// the main thread, while the loop is not paused.

class KPRenderLoop {
 public:
  virtual ~KPRenderLoop() = default;
  virtual void runRenderLoop() = 0;
};
