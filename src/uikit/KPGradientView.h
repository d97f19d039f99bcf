#pragma once

// A plain view that paints a linear gradient behind its subviews with a
// gradient layer. Each set operation replaces the layer with a new one,
// inserted below everything else; the layer follows the bounds at layout.
// The three directions run left to right, top to bottom, and top-left to
// bottom-right. No locations space the colours evenly. Main thread.

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

class KPGradientView : public plat::ui::View {
 public:
  enum class Direction { Horizontal, Vertical, Diagonal };

  // The layer shown (or, before the first set, the one made with the view).
  const std::shared_ptr<plat::ui::GradientLayer>& gradient() const { return gradient_; }
  void setGradient(std::shared_ptr<plat::ui::GradientLayer> gradient) { gradient_ = std::move(gradient); }

  void setHorizontalGradient(const std::vector<plat::graphics::Color>& colors,
                             const std::vector<double>& locations = {});
  void setVerticalGradient(const std::vector<plat::graphics::Color>& colors,
                           const std::vector<double>& locations = {});
  void setDiagonalGradient(const std::vector<plat::graphics::Color>& colors,
                           const std::vector<double>& locations = {});

  // A new layer of the colours, locations and direction; its frame is left to the caller.
  static std::shared_ptr<plat::ui::GradientLayer> makeGradientLayer(
      const std::vector<plat::graphics::Color>& colors, const std::vector<double>& locations,
      Direction direction);

 protected:
  explicit KPGradientView(plat::Rect frame = {});

  void layoutSubviews() override;

 private:
  void replaceGradient(const std::vector<plat::graphics::Color>& colors, const std::vector<double>& locations,
                       Direction direction);

  std::shared_ptr<plat::ui::GradientLayer> gradient_ = plat::ui::Layer::make<plat::ui::GradientLayer>();
};
