#pragma once

// Registers the blur effects' filter, view and panel classes.

class KPBlurTools {
 public:
  static void install();
};
