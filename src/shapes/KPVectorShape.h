#pragma once

// The stock figures as classes: KPVectorShape1 ... KPVectorShape54, each
// drawing its entry of the figure tables. They hold no state.

#include "shapes/KPStockFigure.h"
#include "shapes/KPVectorPainter.h"

template <int N>
class KPVectorShape : public KPVectorPainter {
  static_assert(N >= 1 && N <= KPStockFigure::kCount);

 public:
  void paintOnStrokeColorFillColorWidthFill(plat::graphics::GraphicsContext& context,
                                            const plat::graphics::Color& strokeColor,
                                            const plat::graphics::Color& fillColor, double width,
                                            bool fill) override {
    if (const KPStockFigure* figure = KPStockFigure::figureNumbered(N))
      figure->paint(context, strokeColor, fillColor, width, fill);
  }
  // The brain also answers this; it draws nothing and nothing sends it.
  void paint() const requires(N == 14) {}
  bool canFill() const override {
    const KPStockFigure* figure = KPStockFigure::figureNumbered(N);
    return figure && figure->canFill;
  }
};
