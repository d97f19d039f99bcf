#pragma once

// A row of a table: a title, an optional detail text (to the right or
// below, by style), an optional image on the left, an accessory mark on the
// right and a separator line along the bottom. Swiping an editable row to
// the left slides the content over a Delete button.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {

class Button;
class ImageView;
class Label;

enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };

class TableViewCell : public CollectionViewCell {
 public:
  static constexpr double kDeleteWidth = 80;
  static constexpr double kSeparatorInset = 15;

  TableViewCellStyle style() const { return style_; }
  // Made on first use.
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();
  TableViewCellAccessoryType accessoryType() const { return accessory_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  bool showsSeparator() const { return showsSeparator_; }
  void setShowsSeparator(bool shows);

  // How far the content is slid left to show the Delete button.
  double swipeOffset() const { return swipeOffset_; }
  void setSwipeOffset(double offset);
  std::shared_ptr<Button> deleteButton();

  void prepareForReuse() override;

 protected:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default);

  void layoutSubviews() override;

 private:
  TableViewCellStyle style_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> accessoryLabel_;
  std::shared_ptr<View> separator_;
  std::shared_ptr<Button> deleteButton_;
  TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
  bool showsSeparator_ = true;
  double swipeOffset_ = 0;
};

}  // namespace plat::ui
