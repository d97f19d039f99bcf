/*
 * Expands short rows of numbers into full presets. The helpers for paint, effect and smudge each
 * name the fields their kind of brush uses and leave the others at the defaults of KPBrushPreset.
 * Each table is a static inside its function: it is built at the first call and then handed out by
 * const reference, so callers share one copy. The Clone table is not written out but picked from
 * the Paint table, so a change to a Paint row reaches Clone too.
 */
#include "brushsettings/KPBrushPresetTables.h"

#include <string>

namespace {

// A list of one name: 2 gives "brushPattern2.png".
std::vector<std::string> tip(int number) {
  return {"brushPattern" + std::to_string(number) + ".png"};
}

std::vector<std::string> tips(std::initializer_list<int> numbers) {
  std::vector<std::string> names;
  for (const int n : numbers) names.push_back("brushPattern" + std::to_string(n) + ".png");
  return names;
}

KPBrushPreset paint(float pressure, float scatter, float angleJitter, float spacing, float dotted,
                    int tipNumber) {
  // The fields must be named in the order KPBrushPreset declares them, or this does not compile.
  return {.pressure = pressure,
          .scatter = scatter,
          .angleJitter = angleJitter,
          .spacing = spacing,
          .dottedLineInterval = dotted,
          .tips = tip(tipNumber)};
}

// One row of the Effect table. The tip list is only a view of the numbers between the braces, so a
// row has to be turned into a preset within the expression that writes it, as effect() does by
// copying the numbers into strings.
struct EffectRow {
  float scatter;
  float angleJitter;
  bool randomFlipH;
  float sizeJitter;
  float colorShadeJitter;
  float hueJitter;
  float spacing;
  std::initializer_list<int> tips;
};

// Pressure is not part of a row, so effect presets keep the default of 1.
KPBrushPreset effect(const EffectRow& row) {
  return {.scatter = row.scatter,
          .angleJitter = row.angleJitter,
          .randomFlipH = row.randomFlipH,
          .sizeJitter = row.sizeJitter,
          .colorShadeJitter = row.colorShadeJitter,
          .hueJitter = row.hueJitter,
          .spacing = row.spacing,
          .tips = tips(row.tips)};
}

KPBrushPreset smudge(float pressure, float scatter, float angleJitter, float pickInterval, float spacing,
                     int tipNumber) {
  return {.isSmudge = true,
          .pressure = pressure,
          .scatter = scatter,
          .angleJitter = angleJitter,
          .canvasPickInterval = pickInterval,
          .spacing = spacing,
          .tips = tip(tipNumber)};
}

}  // namespace

const std::vector<KPBrushPreset>& KPBrushPresetTables::paintPresets() {
  static const std::vector<KPBrushPreset> presets{
      paint(1, 0, 1, 0, 0, 2),
      paint(0.4f, 0, 0, 0.08f, 0, 2),
      paint(0.8f, 0, 0, 0.08f, 0, 2),
      paint(1, 0, 1, 0, 80, 2),
      paint(0.77f, 0, 1, 0.16f, 0, 6),
      paint(0.8f, 0, 1, 0.02f, 0, 7),
      paint(1, 0, 0, 0, 0, 15),
      paint(1, 0, 0.99f, 0, 0, 10),
      paint(0.8f, 0.19f, 1, 0, 0, 9),
      paint(0.5f, 0.12f, 1, 0, 0, 3),
      paint(0.4f, 0, 0, 0, 0, 9),
      paint(1, 0, 0, 0, 0, 9),
      paint(1, 0, 0, 0, 0, 16),
      paint(1, 0, 1, 0.05f, 0, 17),
      paint(1, 0.2f, 1, 0.01f, 0, 17),
      paint(1, 0, 1, 0.07f, 0, 14),
      paint(1, 0.11f, 1, 0.04f, 0, 14),
      paint(0.4f, 0.25f, 1, 0.02f, 0, 19),
      paint(0.4f, 0.25f, 1, 0.08f, 0, 21),
      paint(0.5f, 0.25f, 1, 0.08f, 0, 22),
      paint(0.5f, 0.25f, 1, 0.08f, 0, 23),
      paint(0.5f, 0.25f, 1, 0.08f, 0, 24),
  };
  return presets;
}

// Skips the dotted preset: rows 0 to 2 map to themselves, row 3 to Paint preset 4 and row 20 to
// 21. The row is not checked against the table.
int KPBrushPresetTables::paintIndexOfCloneRow(int row) {
  return row < kDottedPaintPreset ? row : row + 1;
}

const std::vector<KPBrushPreset>& KPBrushPresetTables::clonePresets() {
  static const std::vector<KPBrushPreset> presets = [] {
    const auto& all = paintPresets();
    std::vector<KPBrushPreset> rows;
    // One row fewer than Paint has: with 22 presets the loop runs from 0 to 20, and row 20 takes
    // the last preset, 21.
    for (int row = 0; row + 1 < int(all.size()); ++row)
      rows.push_back(all[size_t(paintIndexOfCloneRow(row))]);
    return rows;
  }();
  return presets;
}

const std::vector<KPBrushPreset>& KPBrushPresetTables::effectPresets() {
  static const std::vector<KPBrushPreset> presets{
      effect({1, 0, false, 1, 0, 1, 0.31f, {21, 22, 23, 24}}),
      effect({0.26f, 0, false, 1, 1, 0, 0.63f, {21}}),
      effect({0.26f, 0, false, 1, 1, 0, 0.63f, {19}}),
      effect({0.26f, 0, false, 1, 1, 0, 0.63f, {20}}),
      effect({0, 0, true, 0, 0.12f, 0, 0.24f, {29, 30, 31, 32}}),
      effect({0, 0, true, 0, 0.4f, 0, 0.43f, {33, 34, 35, 36}}),
      effect({0, 0, true, 0, 0.4f, 0, 0.36f, {25, 26, 27, 28}}),
      effect({0, 0, true, 0, 0.12f, 0, 0.51f, {37, 38, 39, 40}}),
      effect({0.5f, 0.2f, true, 0, 0.12f, 0, 0.41f, {41, 42, 43, 44}}),
      effect({0.5f, 0.2f, true, 0, 0, 1, 0.41f, {45, 46, 47, 48}}),
      effect({0.4f, 0, true, 0, 0.12f, 0, 0.51f, {49, 50, 51, 52}}),
      effect({0, 0, true, 0, 0.12f, 0, 0.51f, {53, 54, 55, 56}}),
  };
  return presets;
}

const std::vector<KPBrushPreset>& KPBrushPresetTables::smudgePresets() {
  static const std::vector<KPBrushPreset> presets{
      smudge(0.3f, 0, 0, 3, 0.02f, 2),      smudge(0.5f, 0, 1, 16, 0.03f, 7),
      smudge(0.5f, 0, 0.34f, 4, 0.05f, 6),  smudge(0.4f, 0.06f, 1, 16, 0.03f, 9),
      smudge(1, 0.06f, 1, 7, 0.03f, 3),     smudge(0.6f, 0.09f, 1, 3, 0.02f, 17),
      smudge(0.6f, 0.09f, 1, 3, 0.02f, 17), smudge(0.3f, 0.09f, 1, 3, 0.02f, 19),
  };
  return presets;
}

const KPBrushPreset& KPBrushPresetTables::retouchDab() {
  // Apart from the tip and the full angle jitter this dab has the default values, among them
  // pressure 1 and spacing 0.
  static const KPBrushPreset dab{.angleJitter = 1, .tips = tip(2)};
  return dab;
}
