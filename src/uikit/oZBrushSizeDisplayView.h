#pragma once

// A round preview of the brush tip shown over the canvas while a size or
// softness slider moves: a radial fade from the full-strength core to the
// tip's edge. The core reaches 1 point inside the edge for a hard brush
// and shrinks to the centre for a fully soft one; brushes under 2 points
// have no core. Red, or green while the red mask overlay shows the
// current layer alone. The owner asks for display when either changes.
// Main thread only.

#include <functional>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

class oZBrushSizeDisplayView : public plat::ui::View {
 public:
  using FloatSource = std::function<float()>;

  // The brush diameter in points.
  const FloatSource& getBrushSize() const { return getBrushSize_; }
  void setGetBrushSize(FloatSource source) { getBrushSize_ = std::move(source); }
  // The softness, 0 hard to 1 soft.
  const FloatSource& getSmoothness() const { return getSmoothness_; }
  void setGetSmoothness(FloatSource source) { getSmoothness_ = std::move(source); }

  // The radius where the fade starts, never below 0.
  static double coreRadius(double diameter, double softness);
  static plat::graphics::Color previewColor();

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit oZBrushSizeDisplayView(plat::Rect frame = {});

 private:
  FloatSource getBrushSize_;
  FloatSource getSmoothness_;
};
