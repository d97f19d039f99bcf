/*
 * Converts the corners between layer fractions, view points and clip coordinates, using the
 * canvas's current placement. Without a canvas interface both conversions leave the corners as
 * they are.
 */
#include "effects/blur/KPLayerQuad.h"

#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"

// Each conversion overwrites its target, so view edits must go through convertToTextureVertices
// before this runs again.
void KPLayerQuad::convertToViewVertices() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const int index = oZAppData::getAppData()->layerStack().currentLayerIndex();
  for (size_t k = 0; k < coordinates.size(); ++k)
    vertices[k] = ui->convertLayerPointToViewPointForLayer(coordinates[k], index).value_or(vertices[k]);
}

void KPLayerQuad::convertToTextureVertices() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  for (size_t k = 0; k < vertices.size(); ++k)
    coordinates[k] = ui->convertViewPointToCurrentLayerPoint(vertices[k]).value_or(coordinates[k]);
}

// Maps 0..1 to -1..1: a corner at (0.25, 1) becomes (-0.5, 1), and the rest corners span the whole
// clip square.
KPFreeTransformParams KPLayerQuad::clipParams() const {
  const auto clip = [](double v) { return 2 * v - 1; };
  KPFreeTransformParams params;
  params.TL_X = clip(coordinates[0].x), params.TL_Y = clip(coordinates[0].y);
  params.TR_X = clip(coordinates[1].x), params.TR_Y = clip(coordinates[1].y);
  params.BR_X = clip(coordinates[2].x), params.BR_Y = clip(coordinates[2].y);
  params.BL_X = clip(coordinates[3].x), params.BL_Y = clip(coordinates[3].y);
  return params;
}
