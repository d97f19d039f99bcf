#pragma once

// A check box with a caption that tells its target when the user toggles
// it. At most one check button is in a press at a time: while one is held,
// touches on the others are ignored. A press that slides out of the button
// and ends there changes nothing; a cancelled press ends without a change,
// so it never leaves the other check buttons ignoring touches. setChecked
// never sends the action. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class oZCheckButtonView : public plat::ui::View {
 public:
  using Callback = std::function<void(oZCheckButtonView& button)>;

  ~oZCheckButtonView() override;

  // The caption, and the action sent while `handler` (held weakly) lives.
  void setCheckButtonNameCallbackHandler(const std::string& name, Callback callback,
                                         const std::shared_ptr<void>& handler);
  // Tints the box and draws both images as templates in the colour.
  void tintButtonColor(const plat::graphics::Color& color);
  // Sets the state without sending the action and ends any press.
  void setChecked(bool checked);
  bool checked() const { return checked_; }
  const Callback& stateChangeCallback() const { return stateChangeCallback_; }
  void setStateChangeCallback(Callback callback) { stateChangeCallback_ = std::move(callback); }
  std::shared_ptr<void> toggleHandler() const { return toggleHandler_.lock(); }
  void setToggleHandler(const std::shared_ptr<void>& handler) { toggleHandler_ = handler; }

  // The button currently pressed, if any.
  static std::shared_ptr<oZCheckButtonView> pressedButton();

  const std::shared_ptr<plat::ui::ImageView>& checkMarkImageView() const { return checkMarkImageView_; }
  const std::shared_ptr<plat::ui::Label>& buttonNameLabel() const { return buttonNameLabel_; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit oZCheckButtonView(plat::Rect frame = {});
  void didMake() override;

 private:
  void setupControls();
  bool isPressed() const;
  bool touchInside(const plat::ui::TouchList& touches) const;
  void showImageFor(bool state);

  std::shared_ptr<plat::ui::ImageView> checkMarkImageView_;
  std::shared_ptr<plat::ui::Label> buttonNameLabel_;
  std::shared_ptr<plat::ui::ImageView> backgroundView_;
  bool checked_ = false;
  bool chengingToChecked_ = false;
  plat::graphics::Image checkedImage_;
  plat::graphics::Image uncheckedImage_;
  Callback stateChangeCallback_;
  std::weak_ptr<void> toggleHandler_;
};
