#pragma once

// Puts the colour tools' classes into the feature registry under the names
// their feature records give: Colorize, Temperature, Balance, Channel Mixer,
// Target, Range, Histogram, Clarity, Recover, Color Map and the unlisted
// Colour enhance.

class KPColorTools {
 public:
  static void install();
};
