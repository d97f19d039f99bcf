#pragma once

// Program templates of the compositor's run-time generated passes. Each is
// GLSL with "//! <stage> <name>" markers and placeholders that the pass
// replaces; the blend-function library is already in place.

#include <string>

class KPActiveFilter;

namespace kpcompositor {

// Replaces every occurrence of `placeholder` in `text`.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& replacement);

const std::string& multiLayerBlenderTemplate();
// The multi-layer blender's stand-in, which takes the shape from a buffer;
// "BLEND_WRAPPER" is to be replaced by a function
// blendAnyMode(top, bottom, alpha, blended) with blended the mode's colour.
const std::string& multiLayerStandInTemplate();
// The top-blend wrapper; "BLEND_FUNC_NAME" and "ACTUAL_BLEND_FUNC" replaced.
const std::string& topBlendWrapperTemplate();
// The same for the merge blend of flattening (both transparent: colour 0).
const std::string& mergeBlendWrapperTemplate();
const std::string& blendProjectorTemplate();
// "THE_BLEND_FUNC" and the colour-filter placeholders to fill.
const std::string& blendFilterProjectorTemplate();

// The operations of a saved colour filter that a program carries.
struct FilterOperations {
  bool lookup = false;
  bool gray = false;
  bool saturation = false;
  bool hue = false;
  bool operator==(const FilterOperations&) const = default;
};
// The operations a filter turns on; grey leaves out saturation and hue.
FilterOperations operationsOf(const KPActiveFilter* filter);
// Fills "TOP_GRAY_FILTER", "TOP_LOOKUP_FILTER", "TOP_SATURATION_FILTER",
// "ROTATE_HSV_DEFINITION" and "TOP_HUE_FILTER" (empty where off).
void fillFilterSnippets(std::string& text, const FilterOperations& operations);
// The screen renderer's program in two parts; the fragment part holds the
// placeholders of the colour-filter snippets and "LAYER_COLOR_SOURCE".
const std::string& layerRendererVertexPart();
const std::string& layerRendererFragmentPart();

}  // namespace kpcompositor
