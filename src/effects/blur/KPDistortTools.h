#pragma once

// Registers the distortions' filter, view and panel classes.

class KPDistortTools {
 public:
  static void install();
};
