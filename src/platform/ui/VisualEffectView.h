#pragma once

// A frosted panel: what lies behind shows through blurred (see
// View::backdropBlurSigma) and tinted by the blur style. Without an effect
// the panel shows nothing of its own. Subviews go into contentView, which
// fills the panel.

#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace plat::ui {

enum class BlurEffectStyle { ExtraLight, Light, Dark };

class VisualEffectView : public View {
 public:
  // Gaussian sigma of the blur, in points.
  static constexpr double kBlurSigma = 10;

  explicit VisualEffectView(std::optional<BlurEffectStyle> effect = BlurEffectStyle::Light, Rect frame = {});

  std::optional<BlurEffectStyle> effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect);
  // Made and added on first use (a view cannot adopt subviews while it is
  // being constructed).
  std::shared_ptr<View> contentView();
  // The tint laid over the blurred backdrop (clear without an effect).
  graphics::Color tintColor() const;

  double backdropBlurSigma() const override { return effect_ ? kBlurSigma : 0; }
  bool drawsContent() const override { return effect_.has_value(); }
  void draw(graphics::GraphicsContext& context) override;

 private:
  std::optional<BlurEffectStyle> effect_;
  std::shared_ptr<View> contentView_;
};

}  // namespace plat::ui
