#pragma once

// A frosted panel: what lies behind shows through blurred and tinted by the
// style. Subviews go into contentView, which fills the panel. Until the
// compositor can blur what lies behind a view, the panel is drawn as its
// translucent tint alone.

#include <memory>

#include "platform/ui/View.h"

namespace plat::ui {

enum class BlurEffectStyle { ExtraLight, Light, Dark };

class VisualEffectView : public View {
 public:
  static constexpr double kBlurRadius = 20;

  explicit VisualEffectView(BlurEffectStyle style = BlurEffectStyle::Light, Rect frame = {});

  BlurEffectStyle style() const { return style_; }
  void setStyle(BlurEffectStyle style);
  // Made and added on first use (a view cannot adopt subviews while it is
  // being constructed).
  std::shared_ptr<View> contentView();
  // The tint laid over the blurred backdrop.
  graphics::Color tintColor() const;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 private:
  BlurEffectStyle style_;
  std::shared_ptr<View> contentView_;
};

}  // namespace plat::ui
