/*
 * Builds shader names for a blend mode from one table and cuts the shared blend functions out of
 * the embedded compositor source. A mode outside the table gives an empty name, so callers can
 * test the result instead of checking the range first. The text is extracted once, on first use,
 * and the same string is returned from then on.
 */
#include "gpu/KPBlendFunctionLibrary.h"

#include <array>
#include <map>

// Generated from src/shaders by the build.
const std::map<std::string, std::string>& vorandelEmbeddedShaderSources();

namespace {

struct ModeNames {
  const char* key;
  const char* fragmentStem;
};

// A row's position is its mode number: mode 6 gives "blendPixelsColorDodge" and
// "blender_color_dodge_fragment_shader". A missing row would still compile, but leave null names
// that pass validMode.
constexpr std::array<ModeNames, KPBlendFunctionLibrary::kModeCount> kModes{{
    {"Normal", "normal"},
    {"Multiply", "multiply"},
    {"Screen", "screen"},
    {"Overlay", "overlay"},
    {"Darken", "darken"},
    {"Lighten", "lighten"},
    {"ColorDodge", "color_dodge"},
    {"ColorBurn", "color_burn"},
    {"SoftLight", "soft_light"},
    {"HardLight", "hard_light"},
    {"Difference", "difference"},
    {"Exclusion", "exclusion"},
    {"Hue", "hue"},
    {"Saturation", "saturation"},
    {"Color", "color"},
    {"Luminosity", "luminosity"},
    {"PlusDarker", "plus_darker"},
    {"PlusLighter", "plus_lighter"},
}};

constexpr const char* kEndMark = "// (end of the blend functions that generated programs copy)";

bool validMode(int32_t mode) {
  return mode >= 0 && mode < KPBlendFunctionLibrary::kModeCount;
}

}  // namespace

std::string KPBlendFunctionLibrary::functionName(int32_t mode) {
  return validMode(mode) ? std::string("blendPixels") + kModes[size_t(mode)].key : std::string();
}

std::string KPBlendFunctionLibrary::imageBlenderFragmentName(int32_t mode) {
  return validMode(mode) ? std::string("blender_") + kModes[size_t(mode)].fragmentStem + "_fragment_shader"
                         : std::string();
}

const std::string& KPBlendFunctionLibrary::text() {
  static const std::string shared = [] {
    const auto& sources = vorandelEmbeddedShaderSources();
    auto found = sources.find("compositor");
    if (found == sources.end()) return std::string();
    const std::string& file = found->second;
    // Must match the shader's marker line exactly; without it the text is empty rather than the
    // whole file.
    const size_t end = file.find(kEndMark);
    return end == std::string::npos ? std::string() : file.substr(0, end);
  }();
  return shared;
}
