#pragma once

// A built-in brush preset: the 15 paint-brush values of the parameter store
// that a preset writes. Size, colour and the zoom, outline, plot-interval
// and extra-size options are never part of one, so choosing a preset keeps
// them.

#include <string>
#include <vector>

class oZFeatureSettingsStore;

struct KPBrushPreset {
  bool isSmudge = false;
  float pressure = 1;
  float tailLength = 1;
  float scatter = 0;
  float angleJitter = 0;
  bool randomFlipH = false;
  float sizeJitter = 0;
  float colorShadeJitter = 0;
  float hueJitter = 0;
  bool followFlowAngle = false;
  float canvasPickInterval = 0;
  float spacing = 0;
  float dottedLineInterval = 0;
  std::vector<std::string> tips;
  bool useCanvasAsPaintColor = false;

  void writeTo(oZFeatureSettingsStore& store) const;
  bool operator==(const KPBrushPreset&) const = default;
};
