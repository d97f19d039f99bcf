#pragma once

// A frosted panel: what lies behind shows through blurred (see
// View::backdropBlurSigma) and tinted by the blur style. Without an effect
// the panel shows nothing of its own. Setting or removing the effect inside
// an animation block fades it in or out. Subviews go into contentView, which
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

  std::optional<BlurEffectStyle> effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect);
  // Made and added on first use (a view cannot adopt subviews while it is
  // being constructed).
  std::shared_ptr<View> contentView();
  // The tint laid over the blurred backdrop as shown now (clear without an
  // effect, fainter while one fades).
  graphics::Color tintColor() const;
  // How much of the effect shows now, 0 to 1.
  double effectAmount() const { return presentedAmount_.value_or(effect_ ? 1 : 0); }

  double backdropBlurSigma() const override { return effectAmount() > 0 ? kBlurSigma : 0; }
  double backdropOpacity() const override { return effectAmount(); }
  void setPresentationEffectAmount(std::optional<double> amount) override;
  bool drawsContent() const override { return effectAmount() > 0; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit VisualEffectView(std::optional<BlurEffectStyle> effect = BlurEffectStyle::Light, Rect frame = {});

 private:
  std::optional<BlurEffectStyle> effect_;
  // The style drawn, kept while an effect fades out.
  BlurEffectStyle shownStyle_ = BlurEffectStyle::Light;
  std::optional<double> presentedAmount_;
  std::shared_ptr<View> contentView_;
};

}  // namespace plat::ui
