/*
 * Builds a session cell's views in layers and turns its button taps and menu choices into delegate
 * calls. The cell performs no operation itself: it passes itself on, and the delegate reads the
 * session name from it. One flag shared by all cells decides whether being selected shows at all.
 * Wobbling is kept as a keyed animation rather than in a field, so the key's presence is the
 * state.
 */
#include "document/KPSessionGridCell.h"

#include "document/KPSessionGridCellDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContextMenuConfiguration.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Label.h"

using namespace plat::ui;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;

namespace {

// Main thread only, as the cells are.
bool selectionOn = false;

}  // namespace

KPSessionGridCell::KPSessionGridCell(Rect frame) : KPThumbnailGridCell(frame) {
  setCornerRadius(5);
  setClipsToBounds(true);
}

void KPSessionGridCell::didMake() {
  KPThumbnailGridCell::didMake();
  const auto content = contentView();
  const double width = bounds().size.width;
  addThumbnailViews();

  // The strip takes the bottom eighth of a square cell: at a width of 180 it starts at y 157.5 and
  // is 22.5 high. The position is worked out from the width alone, so it relies on the cell being
  // square.
  label_ = View::make<Label>(Rect{0, width - width / 8, width, width / 8});
  label_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight |
                              AutoresizingFlexibleTopMargin);
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 11));
  label_->setTextColor(Color::white(0.8));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setBackgroundColor(Color::black(0.4));
  label_->setAlpha(0.7);
  label_->setUserInteractionEnabled(false);
  content->addSubview(label_);

  addCoverView();

  const double third = width / 3;
  // The top-right ninth of the cell: at a width of 180, a 60-point square starting at x 120.
  moreButton_ = View::make<Button>(ButtonType::Custom, Rect{2 * third, 0, third, third});
  moreButton_->setImageForState(resourceImage("YBMore"), ControlStateNormal);
  moreButton_->setImageForState(resourceImage("YBMoreHighlighted"), ControlStateHighlighted);
  moreButton_->setAdjustsImageWhenHighlighted(false);
  moreButton_->setAlpha(0.7);
  moreButton_->setAutoresizingMask(kFollowCell);
  moreButton_->setAccessibilityIdentifier("sessionMore");
  // The handler holds a plain pointer, because the cell owns the button and a shared one would
  // make a cycle. The delegate is looked up at each tap, and a tap after it has gone does nothing.
  moreButton_->addTargetActionForControlEvents(
      this,
      [this](Control&) {
        if (auto delegate = delegate_.lock()) delegate->sessionGridCellTapped(*this);
      },
      ControlEventTouchUpInside);
  content->addSubview(moreButton_);

  // Shows its mark only while highlighted, in its bottom-right corner.
  selectedButton_ = View::make<ImageView>(tickFrame());
  selectedButton_->setHighlightedImage(resourceImage("YBSelected").value_or(Image{}));
  selectedButton_->setContentMode(ContentMode::BottomRight);
  selectedButton_->setUserInteractionEnabled(false);
  selectedButton_->setAutoresizingMask(kFollowCell);
  content->addSubview(selectedButton_);
}

// Changes the flag only. A cell already on screen keeps its cover and mark until its next
// setSelected.
void KPSessionGridCell::enableSelection(bool enable) {
  selectionOn = enable;
}

bool KPSessionGridCell::selectionEnabled() {
  return selectionOn;
}

// A tap outside selection mode also selects the item until the grid deselects it, so the cover and
// mark need both conditions to stay hidden then.
void KPSessionGridCell::setSelected(bool selected) {
  KPThumbnailGridCell::setSelected(selected);
  const bool shown = selected && selectionOn;
  coverView()->setHidden(!shown);
  selectedButton_->setHighlighted(shown);
}

std::shared_ptr<ContextMenuConfiguration> KPSessionGridCell::contextMenuConfiguration(bool isCurrentSession) {
  std::weak_ptr<KPSessionGridCell> weakSelf = std::static_pointer_cast<KPSessionGridCell>(shared_from_this());
  // Makes a menu handler from a delegate method. It holds the cell weakly, so an open menu does
  // not keep the cell alive, and does nothing once the cell or its delegate is gone.
  const auto forward = [weakSelf](void (KPSessionGridCellDelegate::*operation)(KPSessionGridCell&)) {
    return [weakSelf, operation](MenuAction&) {
      const auto cell = weakSelf.lock();
      const auto delegate = cell ? cell->delegate() : nullptr;
      if (delegate) ((*delegate).*operation)(*cell);
    };
  };
  // A missing icon yields no image, and the action is then listed by its title alone.
  const auto templateIcon = [](const std::string& name) -> std::optional<Image> {
    const auto image = resourceImage(name);
    if (!image) return std::nullopt;
    return image->tintedAsTemplate(Color::white());
  };
  // The provider may run after this method has returned, so it captures copies; whether "Prune" is
  // listed was settled when the configuration was made.
  return ContextMenuConfiguration::configurationWithIdentifierActionProvider(session_, [=]() {
    std::vector<std::shared_ptr<MenuAction>> actions;
    actions.push_back(MenuAction::actionWithTitleImageHandler(
        "Duplicate", templateIcon("layerDuplicate"),
        forward(&KPSessionGridCellDelegate::sessionGridCellDuplicate)));
    if (!isCurrentSession) {
      actions.push_back(MenuAction::actionWithTitleImageHandler(
          "Prune", templateIcon("prune"), forward(&KPSessionGridCellDelegate::sessionGridCellPrune)));
    }
    auto remove = MenuAction::actionWithTitleImageHandler(
        "Delete", templateIcon("deleteBin"), forward(&KPSessionGridCellDelegate::sessionGridCellDelete));
    remove->setAttributes(MenuElementAttributesDestructive);
    actions.push_back(remove);
    return Menu::menuWithTitleChildren("Session", std::move(actions));
  });
}

void KPSessionGridCell::startWobble() {
  // A cell can be told to start again while it wobbles, for instance when it is displayed; the
  // running animation is then left undisturbed.
  if (animationForKey(kWobbleAnimationKey)) return;
  addAnimationForKey(wobbleAnimation(), kWobbleAnimationKey);
}

void KPSessionGridCell::stopWobble() {
  removeAnimationForKey(kWobbleAnimationKey);
}

bool KPSessionGridCell::isWobbling() const {
  return animationForKey(kWobbleAnimationKey) != nullptr;
}
