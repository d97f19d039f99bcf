/*
 * Builds bar items through factories that each fill in a fresh item, and turns an item into a view
 * when a bar asks for one. A plain item gets a new system button whose tap comes back to trigger,
 * while a custom item hands over its own view. makeView copies title, image, tint, width and
 * enabled state as they are then, so later setters do not alter a button already made, but trigger
 * reads the action and enabled flag at tap time.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Button.h"

namespace plat::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Action action,
                                                        BarButtonItemStyle style) {
  auto item = BarButtonItem::make();
  item->title_ = std::move(title);
  item->action_ = std::move(action);
  item->style_ = style;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(graphics::Image image, Action action) {
  auto item = BarButtonItem::make();
  item->image_ = std::move(image);
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem, Action action) {
  auto item = BarButtonItem::make();
  item->systemItem_ = systemItem;
  item->action_ = std::move(action);
  switch (systemItem) {
    case BarButtonSystemItem::Done:
      item->title_ = "Done";
      item->style_ = BarButtonItemStyle::Done;
      break;
    case BarButtonSystemItem::Cancel:
      item->title_ = "Cancel";
      break;
    case BarButtonSystemItem::Add:
      item->title_ = "+";
      break;
    default:
      break;
  }
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = BarButtonItem::make();
  item->customView_ = std::move(view);
  return item;
}

bool BarButtonItem::isSpace() const {
  return systemItem_ == BarButtonSystemItem::FlexibleSpace || systemItem_ == BarButtonSystemItem::FixedSpace;
}

void BarButtonItem::trigger() {
  if (!enabled_ || !action_) return;
  // The action may drop the last other reference to this item, so this one keeps it alive until
  // the call returns.
  auto keepAlive = shared_from_this();
  action_(*this);
}

std::shared_ptr<View> BarButtonItem::makeView(const graphics::Color& barTint) {
  // The same view comes back on each call, and the item's tint, width, enabled flag and action are
  // not applied to it.
  if (customView_) return customView_;
  if (isSpace()) return nullptr;
  auto button = View::make<Button>(ButtonType::System);
  button->setTintColor(tintColor_.value_or(barTint));
  button->setTitleFont(style_ == BarButtonItemStyle::Done ? graphics::Font::boldSystemFont(17)
                                                          : graphics::Font::systemFont(17));
  if (image_) button->setImageForState(*image_, ControlStateNormal);
  if (!title_.empty()) button->setTitleForState(title_, ControlStateNormal);
  button->setEnabled(enabled_);
  button->setContentEdgeInsets({0, 8, 0, 8});
  button->sizeToFit();
  // Runs after sizeToFit because it keeps the fitted height and replaces only the width.
  if (width_ > 0) button->setFrame({0, 0, width_, button->frame().height()});
  // The button holds the item weakly, so a button that outlives its item does nothing when tapped.
  std::weak_ptr<BarButtonItem> weakItem = weak_from_this();
  button->addTargetActionForControlEvents(
      this,
      [weakItem](Control&) {
        if (auto item = weakItem.lock()) item->trigger();
      },
      ControlEventTouchUpInside);
  return button;
}

}  // namespace plat::ui
