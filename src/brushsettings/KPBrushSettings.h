#pragma once

// Registers the five brush panels under the names the feature catalogue
// gives them.
class KPBrushSettings {
 public:
  static void install();
};
