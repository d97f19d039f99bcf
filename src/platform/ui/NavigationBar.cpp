/*
 * Keeps a stack of navigation items and shows the last one. Changes to the stack or the tint go
 * through reloadTopItem, which rebuilds the title, back button and side items and asks for a
 * layout; layoutSubviews then places them. Tapping the back button leaves the stack alone and
 * calls onBack_, whose owner decides what happens.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace plat::ui {

NavigationBar::NavigationBar(Rect frame) : View(frame) {
  setBackgroundColor(graphics::Color{0.97, 0.97, 0.97, 1});
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool /*animated*/) {
  items_ = std::move(items);
  reloadTopItem();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool /*animated*/) {
  // Null items are ignored, so the top is not replaced by nothing.
  if (!item) return;
  items_.push_back(std::move(item));
  reloadTopItem();
}

// Returns null on an empty stack. Removing the last item is allowed and leaves a bar without a
// title.
std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool /*animated*/) {
  if (items_.empty()) return nullptr;
  auto popped = items_.back();
  items_.pop_back();
  reloadTopItem();
  return popped;
}

// The item under the top one: for A, B, C it is B. With fewer than two items there is nothing to
// go back to.
std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setTintColor(const graphics::Color& color) {
  tint_ = color;
  // Buttons receive the tint when they are built, so a new colour needs a rebuild.
  reloadTopItem();
}

void NavigationBar::ensureTitleLabel() {
  if (titleLabel_) return;
  titleLabel_ = View::make<Label>();
  titleLabel_->setFont(graphics::Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
  addSubview(titleLabel_);
}

// Can be called at any time, also with an empty stack. The old title view and back button are
// removed first, so repeated calls do not pile up views.
void NavigationBar::reloadTopItem() {
  ensureTitleLabel();
  const auto top = topItem();
  const auto back = backItem();
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = top ? top->titleView() : nullptr;
  if (titleView_) addSubview(titleView_);
  titleLabel_->setText(top ? top->title() : "");
  titleLabel_->setHidden(titleView_ != nullptr);
  if (backButton_) backButton_->removeFromSuperview();
  backButton_.reset();
  // Left items of the top item's own take the place of the back button.
  if (top && back && top->leftBarButtonItems().empty() && !top->hidesBackButton()) {
    // The text comes from the item below: its back button title, else its title, else "Back". An
    // item titled "Inbox" gives "< Inbox", while the accessibility label is just "Inbox".
    const std::string title = !back->backButtonTitle().empty() ? back->backButtonTitle()
                              : !back->title().empty()         ? back->title()
                                                               : "Back";
    backButton_ = View::make<Button>(ButtonType::System);
    backButton_->setTintColor(tint_);
    backButton_->setTitleForState("< " + title, ControlStateNormal);
    backButton_->setAccessibilityLabel(title);
    backButton_->setContentEdgeInsets({0, 8, 0, 8});
    backButton_->sizeToFit();
    backButton_->addTargetActionForControlEvents(
        this,
        [this](Control&) {
          if (onBack_) onBack_();
        },
        ControlEventTouchUpInside);
    addSubview(backButton_);
  }
  left_.setItems(*this, top ? top->leftBarButtonItems() : std::vector<std::shared_ptr<BarButtonItem>>{},
                 tint_);
  right_.setItems(*this, top ? top->rightBarButtonItems() : std::vector<std::shared_ptr<BarButtonItem>>{},
                  tint_);
  setNeedsLayout();
}

std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem* item) const {
  if (auto view = left_.viewForItem(item)) return view;
  return right_.viewForItem(item);
}

// Places the two sides first, because the room they take decides the width of the title.
void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  const double spacing = BarItemRow::kSpacing;
  double leftEdge = spacing;
  if (backButton_) {
    const Size size = backButton_->frame().size;
    backButton_->setFrame({spacing, (b.height() - size.height) / 2, size.width, size.height});
    leftEdge += size.width + spacing;
  } else {
    leftEdge += left_.layout(spacing, b.width() / 2, b.height());
  }
  // Each view counts with one spacing. Views 40 and 30 wide start the row at the bar's width less
  // 70 and two spacings: one falls between them and one at the edge.
  double rightWidth = 0;
  for (const auto& item : right_.items()) {
    if (auto view = right_.viewForItem(item.get())) rightWidth += view->frame().width() + spacing;
  }
  right_.layout(b.width() - rightWidth, b.width() - spacing, b.height());
  // The title stays centred on the bar while it clears both sides.
  const double side = std::max(leftEdge, rightWidth + spacing);
  // The wider side is kept free on both sides. In a bar 320 wide with a side of 80, the title gets
  // 160 points from x 80; when the sides meet, the width stops at 0.
  const Rect titleArea{side, 0, std::max(0.0, b.width() - 2 * side), b.height()};
  titleLabel_->setFrame(titleArea);
  // A title view keeps its own size and is centred on the bar, whatever the width of the sides.
  if (titleView_) {
    const Size size = titleView_->frame().size;
    titleView_->setFrame(
        {b.midX() - size.width / 2, (b.height() - size.height) / 2, size.width, size.height});
  }
}

}  // namespace plat::ui
