#pragma once

// The painter of the stock figures (tool IDs 7..60; vector type = tool ID
// - 7, figure "KPVectorShape<type + 1>"). The figures themselves are not
// part of this build yet: every vector type leaves the painter without a
// figure, so it draws nothing and cannot fill, as it does for a type that
// names no figure.

#include <cstdint>
#include <memory>

#include "shapes/KPShapePainter.h"
#include "shapes/KPVectorPainter.h"

class KPShapeVectorPainter : public KPShapePainter {
 public:
  KPShapeVectorPainter() { setVectorType(7); }

  int32_t vectorType() const { return vectorType_; }
  void setVectorType(int32_t type) {
    vectorType_ = type;
    vectorPainter_.reset();
  }
  const std::shared_ptr<KPVectorPainter>& vectorPainter() const { return vectorPainter_; }

  // Nothing without a figure; a figure that exists but is not built yet
  // says so in the log.
  void drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context, plat::Size size,
                                        const KPShapeData& data) override;

 private:
  int32_t vectorType_ = 0;
  std::shared_ptr<KPVectorPainter> vectorPainter_;
};
