/*
 * Creates a table row's labels, image, accessory and Delete button only when they are first
 * needed, and places them in a single layout pass. The getters and setters store state and request
 * layout, and layoutSubviews turns that state into frames. The swipe offset moves only the content
 * view, which uncovers the Delete button lying behind it.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace plat::ui {

namespace {

constexpr double kMargin = 15;

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style) : style_(style) {
  setBackgroundColor(graphics::Color::white());
}

std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = View::make<Label>();
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

// Returns null for the Default style, so callers must check the result before using it.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
    detailTextLabel_ = View::make<Label>();
    detailTextLabel_->setTextColor({0.56, 0.56, 0.58, 1});
    detailTextLabel_->setFont(graphics::Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
    if (style_ == TableViewCellStyle::Value1)
      detailTextLabel_->setTextAlignment(graphics::TextAlignment::Right);
    contentView()->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = View::make<ImageView>();
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    contentView()->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessory_ = type;
  if (!accessoryLabel_) {
    accessoryLabel_ = View::make<Label>();
    accessoryLabel_->setTextAlignment(graphics::TextAlignment::Center);
    contentView()->addSubview(accessoryLabel_);
  }
  // None leaves an empty text in the label, which clears the mark a reused cell had before.
  accessoryLabel_->setText(type == TableViewCellAccessoryType::DisclosureIndicator ? "\u203a"
                           : type == TableViewCellAccessoryType::Checkmark         ? "\u2713"
                                                                                   : "");
  setNeedsLayout();
}

void TableViewCell::setShowsSeparator(bool shows) {
  showsSeparator_ = shows;
  setNeedsLayout();
}

std::shared_ptr<Button> TableViewCell::deleteButton() {
  if (!deleteButton_) {
    deleteButton_ = View::make<Button>(ButtonType::Custom);
    deleteButton_->setTitleForState("Delete", ControlStateNormal);
    deleteButton_->setBackgroundColor(graphics::Color{1, 0.23, 0.19, 1});
    deleteButton_->setHidden(true);
    // Index 0 puts the button behind the content view, so it comes into view only as the content
    // slides left.
    insertSubviewAtIndex(deleteButton_, 0);
    setNeedsLayout();
  }
  return deleteButton_;
}

void TableViewCell::setSwipeOffset(double offset) {
  // Limits the slide to the button's width: 100 becomes 80 and -5 becomes 0.
  swipeOffset_ = std::clamp(offset, 0.0, kDeleteWidth);
  deleteButton()->setHidden(swipeOffset_ <= 0);
  setNeedsLayout();
  // Lays out within this call, so the content keeps up with the offset instead of waiting for a
  // later layout pass.
  layoutIfNeeded();
}

void TableViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // A cell swiped open must not come back open for another row. The check also avoids making a
  // Delete button for cells that were never swiped, since setSwipeOffset creates one.
  if (swipeOffset_ > 0) setSwipeOffset(0);
}

void TableViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = bounds();
  auto content = contentView();
  content->setFrame({b.x() - swipeOffset_, b.y(), b.width(), b.height()});
  if (deleteButton_) deleteButton_->setFrame({b.maxX() - kDeleteWidth, b.y(), kDeleteWidth, b.height()});
  double left = kMargin;
  if (imageView_ && !imageView_->image().isEmpty()) {
    // The image is a square with 4 points free above and below: a row 44 high gives a side of 36,
    // and the text then starts at 15 + 36 + 15 = 66.
    const double side = b.height() - 8;
    imageView_->setFrame({left, 4, side, side});
    left += side + kMargin;
  }
  double right = b.width() - kMargin;
  if (accessoryLabel_ && accessory_ != TableViewCellAccessoryType::None) {
    accessoryLabel_->setFrame({right - 20, 0, 20, b.height()});
    // Reserves the mark's 20 points and a gap of 8: in a row 320 wide, right goes from 305 to 277.
    right -= 20 + 8;
  }
  const double width = std::max(0.0, right - left);
  // Two lines are used only once a detail label exists; until then the title keeps the full
  // height. At a height of 44 the title spans 4 to 24.2 and the detail 24.2 to 40.
  if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
    if (textLabel_) textLabel_->setFrame({left, 4, width, b.height() * 0.55 - 4});
    detailTextLabel_->setFrame({left, b.height() * 0.55, width, b.height() * 0.45 - 4});
  } else {
    if (textLabel_) textLabel_->setFrame({left, 0, width, b.height()});
    if (detailTextLabel_) detailTextLabel_->setFrame({left + width / 2, 0, width / 2, b.height()});
  }
  // The separator is a child of the cell, not of the content view, so it stays in place while the
  // content slides.
  if (!separator_) {
    separator_ = View::make<View>();
    separator_->setBackgroundColor(graphics::Color{0.78, 0.78, 0.8, 1});
    addSubview(separator_);
  }
  separator_->setHidden(!showsSeparator_);
  separator_->setFrame({kSeparatorInset, b.height() - 0.5, std::max(0.0, b.width() - kSeparatorInset), 0.5});
}

}  // namespace plat::ui
