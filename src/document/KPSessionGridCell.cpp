#include "document/KPSessionGridCell.h"

#include <limits>
#include <map>

#include "core/oZUtility.h"
#include "document/KPSessionGridCellDelegate.h"
#include "platform/graphics/GraphicsContext.h"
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

bool selectionOn = false;

// Resource images are drawn once per name.
std::optional<Image> icon(const std::string& name) {
  static std::map<std::string, std::optional<Image>> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, oZUtility::imageNamed(name)).first;
  return found->second;
}

// What shows through where a thumbnail is transparent or missing.
class CheckerboardView : public View {
 protected:
  using View::View;
  CheckerboardView() = default;

 public:
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override {
    const auto tile = icon("checkboard");
    if (!tile) return;
    plat::graphics::GraphicsContext::StateSaver saver(context);
    context.setFillPattern(*tile);
    context.fillRect(bounds());
  }
};

constexpr uint32_t kFollowCell = AutoresizingFlexibleWidth | AutoresizingFlexibleHeight |
                                 AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                 AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin;

}  // namespace

KPSessionGridCell::KPSessionGridCell(Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
  setCornerRadius(5);
  setClipsToBounds(true);
}

void KPSessionGridCell::didMake() {
  CollectionViewCell::didMake();
  const auto content = contentView();
  const double width = bounds().size.width;
  const Rect square{0, 0, width, width};

  checkboard_ = View::make<CheckerboardView>(square);
  checkboard_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(checkboard_);

  imageView_ = View::make<ImageView>(square);
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(imageView_);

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

  coverView_ = View::make<View>(bounds());
  coverView_->setBackgroundColor(Color{0.24, 0.47, 0.85, 0.6});
  coverView_->setHidden(true);
  coverView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(coverView_);

  const double third = width / 3;
  moreButton_ = View::make<Button>(ButtonType::Custom, Rect{2 * third, 0, third, third});
  moreButton_->setImageForState(icon("YBMore"), ControlStateNormal);
  moreButton_->setImageForState(icon("YBMoreHighlighted"), ControlStateHighlighted);
  moreButton_->setAdjustsImageWhenHighlighted(false);
  moreButton_->setAlpha(0.7);
  moreButton_->setAutoresizingMask(kFollowCell);
  moreButton_->setAccessibilityIdentifier("sessionMore");
  moreButton_->addTargetActionForControlEvents(
      this,
      [this](Control&) {
        if (auto delegate = delegate_.lock()) delegate->sessionGridCellTapped(*this);
      },
      ControlEventTouchUpInside);
  content->addSubview(moreButton_);

  // Shows its mark only while highlighted, in its bottom-right corner.
  selectedButton_ = View::make<ImageView>(Rect{2 * third, width - third, third, third});
  selectedButton_->setHighlightedImage(icon("YBSelected").value_or(Image{}));
  selectedButton_->setContentMode(ContentMode::BottomRight);
  selectedButton_->setUserInteractionEnabled(false);
  selectedButton_->setAutoresizingMask(kFollowCell);
  content->addSubview(selectedButton_);
}

void KPSessionGridCell::enableSelection(bool enable) {
  selectionOn = enable;
}

bool KPSessionGridCell::selectionEnabled() {
  return selectionOn;
}

void KPSessionGridCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  const bool shown = selected && selectionOn;
  coverView_->setHidden(!shown);
  selectedButton_->setHighlighted(shown);
}

std::shared_ptr<ContextMenuConfiguration> KPSessionGridCell::contextMenuConfiguration(bool isCurrentSession) {
  std::weak_ptr<KPSessionGridCell> weakSelf = std::static_pointer_cast<KPSessionGridCell>(shared_from_this());
  const auto forward = [weakSelf](void (KPSessionGridCellDelegate::*operation)(KPSessionGridCell&)) {
    return [weakSelf, operation](MenuAction&) {
      const auto cell = weakSelf.lock();
      const auto delegate = cell ? cell->delegate() : nullptr;
      if (delegate) ((*delegate).*operation)(*cell);
    };
  };
  const auto templateIcon = [](const std::string& name) -> std::optional<Image> {
    const auto image = icon(name);
    if (!image) return std::nullopt;
    return image->tintedAsTemplate(Color::white());
  };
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
  if (animationForKey(kWobbleAnimationKey)) return;
  auto wobble = KeyframeAnimation::animationWithKeyPath("transform");
  constexpr float kAngle = 0.03f;
  wobble->setValueFunction(ValueFunction::RotateZ);
  wobble->setValues({double{kAngle}, double{-kAngle}});
  wobble->setAutoreverses(true);
  wobble->setDuration(0.125);
  wobble->setRepeatCount(std::numeric_limits<double>::infinity());
  addAnimationForKey(wobble, kWobbleAnimationKey);
}

void KPSessionGridCell::stopWobble() {
  removeAnimationForKey(kWobbleAnimationKey);
}

bool KPSessionGridCell::isWobbling() const {
  return animationForKey(kWobbleAnimationKey) != nullptr;
}
