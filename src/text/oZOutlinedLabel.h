#pragma once

// A label whose text has an outline: the glyph outlines are stroked first,
// `borderThickness` points wide in `borderColor`, and the text is then
// drawn over them as the label draws it, so the inner half of the stroke is
// covered and the outer half shows around each glyph. A thickness of 0 or
// less draws no outline. Nothing in the editor creates one; it belongs to
// the older text path. Main thread only.

#include <cstdint>

#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"

class oZOutlinedLabel : public plat::ui::Label {
 public:
  int32_t borderThickness() const { return borderThickness_; }
  void setBorderThickness(int32_t thickness);
  plat::graphics::Color borderColor() const { return borderColor_; }
  void setBorderColor(const plat::graphics::Color& color);

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit oZOutlinedLabel(plat::Rect frame = {}) : Label(frame) {}

 private:
  // A label laid out as this one, its text stroked in the border colour.
  std::shared_ptr<plat::ui::Label> outlineLabel() const;

  int32_t borderThickness_ = 0;
  plat::graphics::Color borderColor_ = plat::graphics::Color::black();
};
