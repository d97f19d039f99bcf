#pragma once

// The table of tone-curve presets: per preset a master, red, green and blue
// list of control points on 0..255, turned into a 256 x 1 colour map on first
// request and kept for the process (the same image on every request). Entry
// i of a map is (V(Cr(i)), V(Cg(i)), V(Cb(i)), V(i)).
//
// Only some of the 64 slots hold a preset; an empty slot, like an index
// outside 0..63, answers null, and every user treats null as no effect.
// Maps may be requested from several threads at once.

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "adjust/oZCurveDB.h"

class oZCurvePresetDB : public oZCurveDB {
 public:
  struct Preset {
    std::vector<double> value, red, green, blue;  // x0, y0, x1, y1, ...
  };

  oZCurvePresetDB();
  std::shared_ptr<oZImage> getMappingForIndex(int index) const override;
  bool hasPreset(int index) const;

 private:
  std::array<std::optional<Preset>, kNumberOfCurves> presets_;
  mutable std::mutex mapsMutex_;
  mutable std::array<std::shared_ptr<oZImage>, kNumberOfCurves> mMaps;
};
