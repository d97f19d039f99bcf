#pragma once

// Puts the mask-edge light effects' classes into the feature registry under
// the names their feature records give: Mask Contour, Inner Glow, Mask
// Outline and Electric Spark.

class KPMaskEdgeTools {
 public:
  static void install();
};
