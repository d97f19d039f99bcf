#pragma once

// A swatch of the rainbow panel's strip: the cell's background is the swatch,
// and a bar along its bottom in the scheme's light colour marks the selected one.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

class KPColorCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPColorCell";
  static constexpr double kIndicatorHeight = 5;

  void setSelected(bool selected) override;
  const std::shared_ptr<plat::ui::View>& selectionIndicator() const { return selectionIndicator_; }
  void setSelectionIndicator(std::shared_ptr<plat::ui::View> view) { selectionIndicator_ = std::move(view); }

 protected:
  explicit KPColorCell(plat::Rect frame = {});

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> selectionIndicator_;
};
