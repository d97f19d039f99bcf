#pragma once

// The parameter store group that a mask contour or inner glow reads and
// writes: the store names of its five values (in the order of the filter's
// dictionary keys), its colour stops, its ramp image and its reset. The two
// effects share every class but this.

#include <array>
#include <memory>
#include <vector>

class KPMetalImage;
class oZFeatureSettingsStore;

struct KPContourGlowGroup {
  using Numbers = std::shared_ptr<std::vector<float>>;

  // Thickness, margin, fade, fill and line count.
  std::array<const char*, 5> storeKeys;
  Numbers (*colors)(const oZFeatureSettingsStore&);
  Numbers (*positions)(const oZFeatureSettingsStore&);
  void (*setColors)(oZFeatureSettingsStore&, Numbers);
  void (*setPositions)(oZFeatureSettingsStore&, Numbers);
  std::shared_ptr<KPMetalImage> (*gradientImage)(const oZFeatureSettingsStore&);
  void (*setGradientImage)(oZFeatureSettingsStore&, std::shared_ptr<KPMetalImage>);
  void (oZFeatureSettingsStore::*reset)();

  static const KPContourGlowGroup& edgeContour();
  static const KPContourGlowGroup& innerGlow();
};
