/*
 * Seeds the brush defaults through the atomic setters: 60 points, nearly hard-edged.
 */
#include "features/KPSelectionSettings.h"

KPSelectionSettings::KPSelectionSettings() {
  setPaintBrushSize(60);
  setPaintBrushSmoothness(0.1f);
  setPaintBrushPressure(1);
  setPaintBrushIsSoft(0);
  setPaintBrushExtraSize(0);
}
