#pragma once

// The built-in presets of the brush panels, each table written once: Paint
// (22), Clone (the Paint presets without the dotted one, 21), Effect (12)
// and Smudge (8), and the Retouch brush's one fixed dab.

#include <vector>

#include "brushsettings/KPBrushPreset.h"

class KPBrushPresetTables {
 public:
  static const std::vector<KPBrushPreset>& paintPresets();
  static const std::vector<KPBrushPreset>& clonePresets();
  static const std::vector<KPBrushPreset>& effectPresets();
  static const std::vector<KPBrushPreset>& smudgePresets();
  static const KPBrushPreset& retouchDab();

  // The index of the Paint preset that Clone row `row` repeats (its
  // thumbnail is that preset's).
  static int paintIndexOfCloneRow(int row);
  // Index of the one Paint preset the Clone panel leaves out.
  static constexpr int kDottedPaintPreset = 3;
};
