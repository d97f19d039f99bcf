/*
 * Builds a check box from a background, a box image and a caption, and turns touches into toggles.
 * A press claims one weak slot shared by the class, shows the opposite picture as a preview, and
 * follows the finger until the touch ends or is cancelled. checked_ holds the settled state and
 * chengingToChecked_ the one the press would lead to. The settled state changes from a touch only
 * at its end, just before the callback runs.
 */
#include "uikit/oZCheckButtonView.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;
using plat::ui::View;

namespace {

// The one press shared by all check buttons.
std::weak_ptr<oZCheckButtonView>& pressedSlot() {
  static std::weak_ptr<oZCheckButtonView> pressed;
  return pressed;
}

Image resourceImage(const char* name) {
  auto image = oZUtility::imageNamed(name);
  if (!image) plat::logWarning("oZCheckButtonView: no resource image \"{}\"", name);
  return image.value_or(Image{});
}

}  // namespace

oZCheckButtonView::oZCheckButtonView(Rect frame) : View(frame) {}

oZCheckButtonView::~oZCheckButtonView() = default;

void oZCheckButtonView::didMake() {
  View::didMake();
  setupControls();
}

std::shared_ptr<oZCheckButtonView> oZCheckButtonView::pressedButton() {
  return pressedSlot().lock();
}

// An empty slot locks to null, which never equals this, so a press whose button has been destroyed
// counts as no press.
bool oZCheckButtonView::isPressed() const {
  return pressedSlot().lock().get() == this;
}

// The box is a square of the button's height less 2 points on each side, and the caption takes the
// rest. At 200 by 40 the box is 36 by 36 at (2, 2), and the caption runs from x 40 to 198.
void oZCheckButtonView::setupControls() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  setBackgroundColor(Color::clear());
  checked_ = false;
  chengingToChecked_ = false;
  checkedImage_ = resourceImage("checkButtonChecked");
  uncheckedImage_ = resourceImage("checkButtonUnchecked");

  checkMarkImageView_ = View::make<plat::ui::ImageView>(Rect{2, 2, h - 4, h - 4});
  checkMarkImageView_->setImage(uncheckedImage_);
  checkMarkImageView_->setUserInteractionEnabled(false);
  addSubview(checkMarkImageView_);

  buttonNameLabel_ = View::make<plat::ui::Label>(Rect{h, 2, w - h - 2, h - 4});
  buttonNameLabel_->setBackgroundColor(Color::clear());
  buttonNameLabel_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 14));
  buttonNameLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  buttonNameLabel_->setTextColor(Color::white());
  buttonNameLabel_->setAdjustsFontSizeToFitWidth(true);
  buttonNameLabel_->setUserInteractionEnabled(false);
  buttonNameLabel_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  addSubview(buttonNameLabel_);

  backgroundView_ = View::make<plat::ui::ImageView>(bounds());
  backgroundView_->setContentMode(plat::ui::ContentMode::ScaleToFill);
  backgroundView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  backgroundView_->setImage(oZUtility::getDefaultButtonImage());
  addSubview(backgroundView_);
  // Added last, the background would otherwise cover the box and the caption.
  sendSubviewToBack(backgroundView_);
}

// With a null handler, or one that has since been destroyed, touches still preview the change but
// touchesEndedWithEvent puts the old picture back.
void oZCheckButtonView::setCheckButtonNameCallbackHandler(const std::string& name, Callback callback,
                                                          const std::shared_ptr<void>& handler) {
  buttonNameLabel_->setText(name);
  stateChangeCallback_ = std::move(callback);
  toggleHandler_ = handler;
}

void oZCheckButtonView::tintButtonColor(const Color& color) {
  checkMarkImageView_->setTintColor(color);
  checkMarkImageView_->setTemplate(true);
  showImageFor(checked_);
}

void oZCheckButtonView::showImageFor(bool state) {
  checkMarkImageView_->setImage(state ? checkedImage_ : uncheckedImage_);
}

void oZCheckButtonView::setChecked(bool checked) {
  checked_ = checked;
  showImageFor(checked);
  chengingToChecked_ = false;
  // With the slot empty, the later moves and end of a press held on this button are ignored, so
  // they can't undo the state set here.
  pressedSlot().reset();
}

bool oZCheckButtonView::touchInside(const plat::ui::TouchList& touches) const {
  return !touches.empty() && bounds().contains(touches.front()->locationInView(this));
}

void oZCheckButtonView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Any held press, this button's own included, blocks a new one, so a second finger can't restart
  // it.
  if (!touchInside(touches) || pressedButton()) return;
  showImageFor(!checked_);
  pressedSlot() = std::static_pointer_cast<oZCheckButtonView>(shared_from_this());
  chengingToChecked_ = !checked_;
}

void oZCheckButtonView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (!isPressed()) return;
  // Sliding out returns the preview to the settled state and sliding back in flips it again, as
  // often as the finger crosses the edge.
  chengingToChecked_ = touchInside(touches) ? !checked_ : checked_;
  showImageFor(chengingToChecked_);
}

void oZCheckButtonView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (!isPressed()) return;
  const auto handler = toggleHandler();
  if (handler && touchInside(touches) && chengingToChecked_ != checked_) {
    // The state is stored before the callback, so checked() already gives the new value there. The
    // slot is freed only afterwards, so pressedButton() still returns this button when the
    // callback starts.
    checked_ = chengingToChecked_;
    if (stateChangeCallback_) stateChangeCallback_(*this);
  } else if (chengingToChecked_ != checked_) {
    showImageFor(checked_);
  }
  pressedSlot().reset();
}

void oZCheckButtonView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (!isPressed()) return;
  chengingToChecked_ = checked_;
  showImageFor(checked_);
  pressedSlot().reset();
}
