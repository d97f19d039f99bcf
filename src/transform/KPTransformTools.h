#pragma once

// Puts the transform subsystem's Home tools (crop, canvas size) into the
// tools' registry under the class names the Home pages ask for.

class KPTransformTools {
 public:
  static void install();
};
