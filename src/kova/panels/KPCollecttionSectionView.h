#pragma once

// The header of a section of the tool chooser's grid: the title, left
// aligned 10 points in and 4 points above the bottom, over a hairline along
// the bottom edge.

#include <memory>

#include "platform/ui/CollectionReusableView.h"

namespace plat::ui {
class Label;
}  // namespace plat::ui

class KPCollecttionSectionView : public plat::ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "KPCollecttionSectionViewHeader";

  static std::shared_ptr<plat::ui::Label> makeLabel();

  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::View>& line() const { return line_; }

 protected:
  explicit KPCollecttionSectionView(plat::Rect frame = {});
  void didMake() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<plat::ui::Label> label_;
  std::shared_ptr<plat::ui::View> line_;
};
