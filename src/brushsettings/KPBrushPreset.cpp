/*
 * Copies the fifteen fields of a preset into the parameter store, one setter for each field.
 * Fields that a preset leaves at their defaults are written as well, so no value of the brush
 * chosen before survives among these fifteen.
 */
#include "brushsettings/KPBrushPreset.h"

#include "features/oZFeatureSettingsStore.h"

void KPBrushPreset::writeTo(oZFeatureSettingsStore& store) const {
  store.setPaintBrushIsSmudge(isSmudge);
  store.setPaintBrushPressure(pressure);
  store.setPaintBrushTailLength(tailLength);
  store.setPaintBrushScatter(scatter);
  store.setPaintBrushAngleJitter(angleJitter);
  store.setPaintBrushRandomFlipH(randomFlipH);
  store.setPaintBrushSizeJitter(sizeJitter);
  store.setPaintBrushColorShadeJitter(colorShadeJitter);
  store.setPaintBrushHueJitter(hueJitter);
  store.setPaintBrushFollowFlowAngle(followFlowAngle);
  store.setPaintBrushCanvasPickInterval(canvasPickInterval);
  store.setPaintBrushSpacing(spacing);
  store.setPaintBrushDottedLineInterval(dottedLineInterval);
  store.setPaintBrushTips(tips);
  store.setPaintUseCanvasAsPaintColor(useCanvasAsPaintColor);
}
