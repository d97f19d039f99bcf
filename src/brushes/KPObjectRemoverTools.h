#pragma once

// Registers the "Erase" tool's pass, view and panel with the feature class
// registry, and the selection view as the classic screen's selection brush.
// Called once at start-up.

class KPObjectRemoverTools {
 public:
  static void install();
};
