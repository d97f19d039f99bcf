#pragma once

// Puts the Shapes feature's classes into the feature registry under the
// names its record gives: the pass KPShapeFilter, the view KPShapeView and
// the panel KPShapeSettings.

class KPShapeTool {
 public:
  static void install();
};
