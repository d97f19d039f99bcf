/*
 * Stores one undo step; the pointers are moved in, so the step shares the shape entries instead of
 * copying them.
 */
#include "shapes/KPShapeAction.h"

#include <utility>

#include "shapes/KPShapeData.h"

KPShapeAction::KPShapeAction(int32_t actionType, std::shared_ptr<KPShapeData> shapeData, int64_t objectIndex,
                             std::shared_ptr<KPShapeData> previousData)
    : actionType_(actionType),
      shapeData_(std::move(shapeData)),
      objectIndex_(objectIndex),
      previousData_(std::move(previousData)) {}
