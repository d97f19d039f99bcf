#pragma once

// Puts the transform subsystem's Home tools (crop, canvas size) into the
// tools' registry under the class names the Home pages ask for, and gives the
// classic editor's canvas-size offer the canvas-size tool's resize.

class KPTransformTools {
 public:
  static void install();
};
