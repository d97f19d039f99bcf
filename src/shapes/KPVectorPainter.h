#pragma once

// A stock figure: its outline drawn in a 100 x 100 design box on the
// current context, stroked or filled.

#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"

class KPVectorPainter {
 public:
  virtual ~KPVectorPainter() = default;
  virtual void paintOnStrokeColorFillColorWidthFill(plat::graphics::GraphicsContext& context,
                                                    const plat::graphics::Color& strokeColor,
                                                    const plat::graphics::Color& fillColor, double width,
                                                    bool fill) = 0;
  virtual bool canFill() const = 0;
};
