#pragma once

// A view that fills its bounds with an axial gradient (see GradientFill).

#include <vector>

#include "platform/ui/GradientFill.h"
#include "platform/ui/View.h"

namespace plat::ui {

class GradientView : public View {
 protected:
  using View::View;
  GradientView() = default;

 public:
  const std::vector<graphics::Color>& colors() const { return fill_.colors; }
  void setColors(std::vector<graphics::Color> colors);
  const std::vector<double>& locations() const { return fill_.locations; }
  // Ignored (even spacing) unless there is one location per colour.
  void setLocations(std::vector<double> locations);
  Point startPoint() const { return fill_.startPoint; }
  void setStartPoint(Point point);
  Point endPoint() const { return fill_.endPoint; }
  void setEndPoint(Point point);

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 private:
  GradientFill fill_;
};

}  // namespace plat::ui
