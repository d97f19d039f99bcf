#pragma once

// A category name in the settings strips: the name over a transparent
// container; when selected a gradient backdrop fades in and a bar in the
// primary colour shows along the bottom edge.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class Label;
}

class KPSettingsNameCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPSettingsNameCell";
  static constexpr double kSelectAnimation = 0.15;
  // Cells are built at this size and then follow the strip's item size.
  static constexpr plat::Rect kNominalFrame{0, 0, 80, 40};

  void setSelected(bool selected) override;
  // Taken and ignored: the names do not turn.
  void setOrientation(int64_t) {}
  int64_t orientation() const { return 0; }

  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::View>& highlightView() const { return highlightView_; }
  const std::shared_ptr<plat::ui::View>& fadedView() const { return fadedView_; }

 protected:
  explicit KPSettingsNameCell(plat::Rect frame = {});

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> mBaseView;
  plat::Rect mOriginalBaseRect;
  std::shared_ptr<plat::ui::Label> label_;
  std::shared_ptr<plat::ui::View> highlightView_;
  std::shared_ptr<plat::ui::View> fadedView_;
};
