#pragma once

// Puts the stylise effects' classes into the feature registry under the
// names their feature records give: Grain, Threshold, Posterize, Frame,
// Glitch, Color Fill, Camera Fill and the two gradient fills (which share
// one panel), and the reflector panel, which no record names; and the Camera
// Fill Home tool's bar.

class KPStyliseTools {
 public:
  static void install();
};
