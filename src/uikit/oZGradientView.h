#pragma once

// Draws a plain colour or a two-colour gradient over its whole area: 0 solid
// (colour 1), 1 horizontal and 2 vertical (colour 1 to colour 2), 3 radial
// (colour 1 at the centre, colour 2 at the corners). Any other type draws
// nothing. The same drawing serves the on-screen preview and the finished
// image of any size. Main thread.

#include "core/oZColorFunctions.h"
#include "platform/ui/View.h"

class oZGradientView : public plat::ui::View {
 public:
  enum GradientType { kSolid = 0, kHorizontal = 1, kVertical = 2, kRadial = 3 };

  int gradientType() const { return gradientType_; }
  void setGradientType(int type);
  const oZRGBAColor& color1() const { return color1_; }
  void setColor1(const oZRGBAColor& color);
  const oZRGBAColor& color2() const { return color2_; }
  void setColor2(const oZRGBAColor& color);

  // The current type into any context, at `size`.
  void drawOnContextOfSize(plat::graphics::GraphicsContext& context, plat::Size size) const;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit oZGradientView(plat::Rect frame = {});

 private:
  int gradientType_ = kSolid;
  oZRGBAColor color1_{{255, 0, 0, 255}};
  oZRGBAColor color2_{{255, 255, 0, 255}};
};
