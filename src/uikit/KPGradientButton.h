#pragma once

// A button with a linear gradient behind its image and title. The button
// draws its image and title itself, so the gradient is painted first in the
// same drawing rather than as a layer that would cover them. Each set
// operation replaces the gradient (see KPGradientView for the directions).
// Main thread.

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "uikit/KPGradientView.h"

class KPGradientButton : public plat::ui::Button {
 public:
  // The gradient painted behind the content, framed to the bounds.
  const std::shared_ptr<plat::ui::GradientLayer>& gradient() const { return gradient_; }
  void setGradient(std::shared_ptr<plat::ui::GradientLayer> gradient);

  void setHorizontalGradient(const std::vector<plat::graphics::Color>& colors,
                             const std::vector<double>& locations = {});
  void setVerticalGradient(const std::vector<plat::graphics::Color>& colors,
                           const std::vector<double>& locations = {});
  void setDiagonalGradient(const std::vector<plat::graphics::Color>& colors,
                           const std::vector<double>& locations = {});

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPGradientButton(plat::Rect frame = {});

  void layoutSubviews() override;

 private:
  void replaceGradient(const std::vector<plat::graphics::Color>& colors, const std::vector<double>& locations,
                       KPGradientView::Direction direction);

  std::shared_ptr<plat::ui::GradientLayer> gradient_ = plat::ui::Layer::make<plat::ui::GradientLayer>();
};
