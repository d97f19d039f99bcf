#pragma once

// Registers the brush passes and touch views under the names the feature
// catalogue gives them.
class KPBrushes {
 public:
  static void install();
};
