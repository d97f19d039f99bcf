#pragma once

// A cell of the text panel's custom-font grid: a sample ("Abc") in the
// font over a caption ("FN 1", ..., "FN10"), both white, or in the scheme's
// primary colour while the cell is selected.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class Label;
}

class KPTextCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPTextCellIdentifier";
  static constexpr double kNameHeight = 12;
  static constexpr plat::Rect kNominalFrame{0, 0, 62, 44};

  void setSelected(bool selected) override;
  const std::shared_ptr<plat::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<plat::ui::Label>& nameLabel() const { return nameLabel_; }

 protected:
  explicit KPTextCell(plat::Rect frame = kNominalFrame);

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> mBaseView;
  std::shared_ptr<plat::ui::Label> textLabel_;
  std::shared_ptr<plat::ui::Label> nameLabel_;
};
