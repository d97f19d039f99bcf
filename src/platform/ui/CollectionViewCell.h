#pragma once

// A cell of a collection view: its content goes into contentView; the
// background view sits behind it and the selected background view replaces
// it while the cell is selected or highlighted.

#include <memory>

#include "platform/ui/CollectionReusableView.h"

namespace plat::ui {

class CollectionViewCell : public CollectionReusableView {
 protected:
  using CollectionReusableView::CollectionReusableView;
  CollectionViewCell() = default;

 public:
  // Made and added on first use.
  std::shared_ptr<View> contentView();
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  void showBackgrounds();

  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace plat::ui
