#pragma once

// One swatch of the colour palette: a colour view inset 4 points inside a
// selection ring as large as the cell. Until the palette fills it, the swatch
// shows the placeholder colour it was made with. Selected, the ring takes the
// scheme colour and the swatch loses its border; unselected, the swatch gets
// back its thin white border. Main thread.

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/CollectionViewCell.h"

class KPPaletteColorCell : public plat::ui::CollectionViewCell {
 public:
  const std::shared_ptr<plat::ui::View>& colorView() const { return colorView_; }
  void setColorView(std::shared_ptr<plat::ui::View> view) { colorView_ = std::move(view); }
  const std::shared_ptr<plat::ui::View>& borderView() const { return borderView_; }
  void setBorderView(std::shared_ptr<plat::ui::View> view) { borderView_ = std::move(view); }
  bool isAddColor() const { return isAddColor_; }
  void setIsAddColor(bool isAddColor) { isAddColor_ = isAddColor; }

  void setSelected(bool selected) override;

 protected:
  KPPaletteColorCell(plat::Rect frame, const plat::graphics::Color& placeholder);

 private:
  void setupViews(const plat::graphics::Color& placeholder);

  std::shared_ptr<plat::ui::View> colorView_;
  std::shared_ptr<plat::ui::View> borderView_;
  std::shared_ptr<plat::ui::View> baseView_;
  bool isAddColor_ = false;
};
