#pragma once

// A view that fills its bounds with an axial gradient. Colours are spread
// evenly unless locations (0..1, one per colour) are given; the start and end
// points are in unit coordinates of the bounds, top to bottom by default.
// Beyond its ends the end colours continue.

#include <vector>

#include "platform/ui/View.h"

namespace plat::ui {

class GradientView : public View {
 public:
  using View::View;

  const std::vector<graphics::Color>& colors() const { return colors_; }
  void setColors(std::vector<graphics::Color> colors);
  const std::vector<double>& locations() const { return locations_; }
  // Ignored (even spacing) unless there is one location per colour.
  void setLocations(std::vector<double> locations);
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point point);
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point point);

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 private:
  std::vector<graphics::Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace plat::ui
