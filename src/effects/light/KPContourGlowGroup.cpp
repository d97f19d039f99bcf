/*
 * Describes the contour and glow effects as two tables of store keys and accessors, so that shared
 * code can serve both without knowing which one it handles. Each table is a function static: it is
 * built on the first call, and later calls return the same object.
 */
#include "effects/light/KPContourGlowGroup.h"

#include "features/oZFeatureSettingsStore.h"

using Store = oZFeatureSettingsStore;

const KPContourGlowGroup& KPContourGlowGroup::edgeContour() {
  // Entries are matched by position. The five keys run thickness, margin, fade, fill, line count,
  // the order in which KPContourGlowFilter::values() reads them.
  static const KPContourGlowGroup group{
      {"edgeContourThickness", "edgeContourMargin", "edgeContourFade", "edgeContourFill",
       "edgeContourNumOfLines"},
      [](const Store& s) { return s.edgeContourColors(); },
      [](const Store& s) { return s.edgeContourPositions(); },
      [](Store& s, Numbers v) { s.setEdgeContourColors(std::move(v)); },
      [](Store& s, Numbers v) { s.setEdgeContourPositions(std::move(v)); },
      [](const Store& s) { return s.edgeContourGradientImage(); },
      [](Store& s, std::shared_ptr<KPMetalImage> v) { s.setEdgeContourGradientImage(std::move(v)); },
      &Store::resetEdgeContour};
  return group;
}

const KPContourGlowGroup& KPContourGlowGroup::innerGlow() {
  // Must list its entries in the same order as edgeContour(); swapped colours and positions would
  // still compile, as both setters take Numbers.
  static const KPContourGlowGroup group{
      {"innerGlowThickness", "innerGlowMargin", "innerGlowFade", "innerGlowFill", "innerGlowNumOfLines"},
      [](const Store& s) { return s.innerGlowColors(); },
      [](const Store& s) { return s.innerGlowPositions(); },
      [](Store& s, Numbers v) { s.setInnerGlowColors(std::move(v)); },
      [](Store& s, Numbers v) { s.setInnerGlowPositions(std::move(v)); },
      [](const Store& s) { return s.innerGlowGradientImage(); },
      [](Store& s, std::shared_ptr<KPMetalImage> v) { s.setInnerGlowGradientImage(std::move(v)); },
      &Store::resetInnerGlow};
  return group;
}
