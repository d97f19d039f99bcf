#pragma once

// Puts the Text feature's classes into the feature registry under the names
// its record gives: the pass KPTextRenderFilter, the view KPTextRenderView and
// the panel KPTextSettings.

class KPTextTool {
 public:
  static void install();
};
