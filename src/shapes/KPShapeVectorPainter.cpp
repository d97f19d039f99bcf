#include "shapes/KPShapeVectorPainter.h"

#include "platform/foundation/Log.h"
#include "shapes/KPShapeData.h"

void KPShapeVectorPainter::drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext&, plat::Size,
                                                            const KPShapeData&) {
  constexpr int32_t kFigureCount = KPShapeData::kLastFigureToolID - KPShapeData::kFirstFigureToolID + 1;
  if (vectorType_ >= 0 && vectorType_ < kFigureCount)
    plat::logWarning("Stock figure {} is not built yet; it stays undrawn", vectorType_ + 1);
}
