#pragma once

// A layer that fills its bounds with an axial gradient (see GradientFill),
// drawn at its contents scale (the device's screen scale unless set) and
// redrawn only when the gradient, the bounds or the scale change.

#include "platform/ui/GradientFill.h"
#include "platform/ui/Layer.h"

namespace plat::ui {

class GradientLayer : public Layer {
 public:
  const GradientFill& gradient() const { return fill_; }
  void setColors(std::vector<graphics::Color> colors);
  void setLocations(std::vector<double> locations);
  void setStartPoint(Point point);
  void setEndPoint(Point point);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double scale);

  std::vector<LayerSprite> sprites() const override;

 protected:
  GradientLayer();

 private:
  void changed();

  GradientFill fill_;
  double contentsScale_;
  mutable std::shared_ptr<const graphics::Image> drawn_;
  mutable Size drawnSize_;
};

}  // namespace plat::ui
