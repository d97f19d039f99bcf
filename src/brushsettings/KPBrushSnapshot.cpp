/*
 * Moves one brush's values between the parameter store and a plain struct, and holds one optional
 * struct per panel class name. Reading and writing back are mirror images, so a field added to the
 * struct needs a line in both. The lookup hands out the slot itself: a caller saves by assigning
 * through the reference and checks that it is filled before writing it back.
 */
#include "brushsettings/KPBrushSnapshot.h"

#include <map>

#include "features/oZFeatureSettingsStore.h"

namespace {

// The transparent comparator std::less<> lets find() take a string_view without building a string
// first.
std::map<std::string, std::optional<KPBrushSnapshot>, std::less<>>& snapshots() {
  static std::map<std::string, std::optional<KPBrushSnapshot>, std::less<>> kept;
  return kept;
}

}  // namespace

// Designated initializers must follow the declaration order of the fields. One left out still
// compiles and takes its default, so a missing size would be kept as 0.
KPBrushSnapshot KPBrushSnapshot::take(const oZFeatureSettingsStore& store) {
  return {.paintBrushIsSmudge = store.paintBrushIsSmudge(),
          .paintBrushPressure = store.paintBrushPressure(),
          .paintBrushTailLength = store.paintBrushTailLength(),
          .paintBrushScatter = store.paintBrushScatter(),
          .paintBrushAngleJitter = store.paintBrushAngleJitter(),
          .paintBrushRandomFlipH = store.paintBrushRandomFlipH(),
          .paintBrushFollowFlowAngle = store.paintBrushFollowFlowAngle(),
          .paintBrushColorShadeJitter = store.paintBrushColorShadeJitter(),
          .paintBrushHueJitter = store.paintBrushHueJitter(),
          .paintBrushCanvasPickInterval = store.paintBrushCanvasPickInterval(),
          .paintBrushSpacing = store.paintBrushSpacing(),
          .paintBrushDottedLineInterval = store.paintBrushDottedLineInterval(),
          .paintBrushTips = store.paintBrushTips(),
          .paintBrushSizeJitter = store.paintBrushSizeJitter(),
          .paintUseCanvasAsPaintColor = store.paintUseCanvasAsPaintColor(),
          .paintBrushSize = store.paintBrushSize(),
          .paintBrushColor = store.paintBrushColor()};
}

void KPBrushSnapshot::writeTo(oZFeatureSettingsStore& store) const {
  store.setPaintBrushIsSmudge(paintBrushIsSmudge);
  store.setPaintBrushPressure(paintBrushPressure);
  store.setPaintBrushTailLength(paintBrushTailLength);
  store.setPaintBrushScatter(paintBrushScatter);
  store.setPaintBrushAngleJitter(paintBrushAngleJitter);
  store.setPaintBrushRandomFlipH(paintBrushRandomFlipH);
  store.setPaintBrushFollowFlowAngle(paintBrushFollowFlowAngle);
  store.setPaintBrushColorShadeJitter(paintBrushColorShadeJitter);
  store.setPaintBrushHueJitter(paintBrushHueJitter);
  store.setPaintBrushCanvasPickInterval(paintBrushCanvasPickInterval);
  store.setPaintBrushSpacing(paintBrushSpacing);
  store.setPaintBrushDottedLineInterval(paintBrushDottedLineInterval);
  store.setPaintBrushTips(paintBrushTips);
  store.setPaintBrushSizeJitter(paintBrushSizeJitter);
  store.setPaintUseCanvasAsPaintColor(paintUseCanvasAsPaintColor);
  store.setPaintBrushSize(paintBrushSize);
  store.setPaintBrushColor(paintBrushColor);
}

// The reference survives later insertions, since map nodes don't move, but not forgetAll().
std::optional<KPBrushSnapshot>& KPBrushSnapshot::kept(std::string_view panelClass) {
  auto& all = snapshots();
  auto found = all.find(panelClass);
  // An unknown name gets an empty slot, so even a mere query adds an entry.
  if (found == all.end()) found = all.emplace(std::string(panelClass), std::nullopt).first;
  return found->second;
}

// Destroys the slots themselves, so references obtained from kept() dangle afterwards.
void KPBrushSnapshot::forgetAll() {
  snapshots().clear();
}
