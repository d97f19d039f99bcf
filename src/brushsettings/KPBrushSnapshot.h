#pragma once

// One brush's copy of the 17 values of the parameter store's paint-brush
// group that make it that brush (size and colour included; the zoom and
// outline options, the plot interval and the extra size are not among
// them). The five brushes share the one group of the store: each panel
// class keeps its own snapshot for the rest of the run, takes it when its
// panel is released and writes it back when the panel is loaded again.
// Snapshots live in memory only. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"

class oZFeatureSettingsStore;

struct KPBrushSnapshot {
  bool paintBrushIsSmudge = false;
  float paintBrushPressure = 0;
  float paintBrushTailLength = 0;
  float paintBrushScatter = 0;
  float paintBrushAngleJitter = 0;
  bool paintBrushRandomFlipH = false;
  bool paintBrushFollowFlowAngle = false;
  float paintBrushColorShadeJitter = 0;
  float paintBrushHueJitter = 0;
  float paintBrushCanvasPickInterval = 0;
  float paintBrushSpacing = 0;
  float paintBrushDottedLineInterval = 0;
  std::vector<std::string> paintBrushTips;
  float paintBrushSizeJitter = 0;
  bool paintUseCanvasAsPaintColor = false;
  float paintBrushSize = 0;
  plat::graphics::Color paintBrushColor;

  static KPBrushSnapshot take(const oZFeatureSettingsStore& store);
  void writeTo(oZFeatureSettingsStore& store) const;
  bool operator==(const KPBrushSnapshot&) const = default;

  // The snapshot kept for a panel class; empty until its first release.
  static std::optional<KPBrushSnapshot>& kept(std::string_view panelClass);
  // Forgets every kept snapshot, as a new run starts without any.
  static void forgetAll();
};
