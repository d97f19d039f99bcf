// Key commands through the headless driver, as the desktop sends keys: the
// buttons a screen declared, the alerts, popovers and overlays Escape and
// Return reach, and keys that reach nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"

using namespace plat;
using namespace plat::ui;

namespace {

using Log = std::vector<std::string>;

// Gives each test a window with four buttons, one per role, whose handlers append their names to
// log. Alert actions write to the same log, so comparing it shows what a key sent and that nothing
// else was sent with it.
class KeyCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.window().setRootViewController(root);
    root->view()->setFrame(driver.window().bounds());
    for (const auto& [role, name] :
         std::vector<std::pair<KeyCommandRole, std::string>>{{KeyCommandRole::Undo, "undo"},
                                                             {KeyCommandRole::Redo, "redo"},
                                                             {KeyCommandRole::Cancel, "cancel"},
                                                             {KeyCommandRole::Done, "done"}}) {
      // The order fixes the indices the tests use: 0 undo, 1 redo, 2 cancel, 3 done.
      buttons.push_back(addButton(name, role));
    }
  }

  // Places the button by the current size of buttons but leaves storing it to the caller. SetUp
  // stores each one, giving x = 10, 70, 130 and 190; a button added afterwards lands at 250, clear
  // of the others.
  std::shared_ptr<Button> addButton(const std::string& name, KeyCommandRole role) {
    const double x = 10 + 60 * static_cast<double>(buttons.size());
    auto button = View::make<Button>(ButtonType::Custom, Rect{x, 10, 50, 50});
    // The name is captured by value because the parameter is a reference that may end before the
    // button is pressed.
    button->addTargetActionForControlEvents(
        this, [this, name](Control&) { log.push_back(name); }, ControlEventTouchUpInside);
    root->view()->addSubview(button);
    KeyCommands::setRole(button, role);
    return button;
  }

  // Presents without animation, then advances a little so the alert is up before a test sends
  // keys. Without a cancel action, "Go" is the alert's only one.
  std::shared_ptr<AlertController> presentAlert(bool withCancel) {
    auto alert = AlertController::alertControllerWithTitleMessagePreferredStyle("Sure?", "",
                                                                                AlertControllerStyle::Alert);
    alert->addAction(AlertAction::actionWithTitleStyleHandler("Go", AlertActionStyle::Default,
                                                              [this](AlertAction&) { log.push_back("go"); }));
    if (withCancel) {
      alert->addAction(AlertAction::actionWithTitleStyleHandler(
          "Stop", AlertActionStyle::Cancel, [this](AlertAction&) { log.push_back("stop"); }));
    }
    EXPECT_TRUE(root->presentViewControllerAnimatedCompletion(alert, false));
    driver.advance(0.1);
    return alert;
  }

  // Members are built in this order and destroyed in reverse, so the driver exists before the
  // controller and outlasts it and the buttons.
  HeadlessDriver driver{{.size = {600, 400}}};
  std::shared_ptr<ViewController> root = ViewController::make<ViewController>();
  std::vector<std::shared_ptr<Button>> buttons;
  Log log;
};

}  // namespace

TEST_F(KeyCommandTest, KeysSendTheButtonsOfTheirRoles) {
  struct Case {
    Key key;
    uint32_t modifiers;
    const char* sent;
  };
  const Case cases[] = {
      {Key::Z, KeyModifierControl, "undo"},   {Key::Z, KeyModifierControl | KeyModifierShift, "redo"},
      {Key::Y, KeyModifierControl, "redo"},   {Key::Escape, KeyModifierNone, "cancel"},
      {Key::Return, KeyModifierNone, "done"},
  };
  for (const Case& c : cases) {
    // Clearing for each case lets the exact comparison catch a key that sends twice or sends a
    // second button as well.
    log.clear();
    EXPECT_TRUE(driver.pressKey(c.key, c.modifiers)) << c.sent;
    EXPECT_EQ(log, Log{c.sent});
  }
}

TEST_F(KeyCommandTest, KeysWithoutACommandOrAButtonToSendChangeNothing) {
  // Modifiers must match exactly: Z without Control, Z with Alt added, and Escape with Shift all
  // count as no command.
  for (const auto& [key, modifiers] :
       std::vector<std::pair<Key, uint32_t>>{{Key::Z, KeyModifierNone},
                                             {Key::Z, KeyModifierAlt | KeyModifierControl},
                                             {Key::Q, KeyModifierNone},
                                             {Key::F5, KeyModifierNone},
                                             {Key::Other, KeyModifierNone},
                                             {Key::Escape, KeyModifierShift}}) {
    EXPECT_FALSE(driver.pressKey(key, modifiers));
  }
  // Hidden, disabled, covered or gone buttons are not sent.
  buttons[0]->setHidden(true);
  buttons[1]->setEnabled(false);
  // Takes the cancel button's frame and is added after it, so it lies on top and hides the button
  // from touches.
  auto cover = View::make<View>(buttons[2]->frame());
  root->view()->addSubview(cover);
  // The vector still owns the button; it has only left the view tree.
  buttons[3]->removeFromSuperview();
  for (const Key key : {Key::Z, Key::Y}) EXPECT_FALSE(driver.pressKey(key, KeyModifierControl));
  EXPECT_FALSE(driver.pressKey(Key::Escape));
  EXPECT_FALSE(driver.pressKey(Key::Return));
  // The streamed front() is evaluated only if the check fails, when the log does have an entry.
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(KeyCommandTest, ALaterButtonOfTheSameRoleIsSentAndARoleCanChange) {
  const auto newer = addButton("newer undo", KeyCommandRole::Undo);
  driver.pressKey(Key::Z, KeyModifierControl);
  // Moving the role frees Undo for the original button and puts this one ahead of the original
  // done button, so the three key presses log "newer undo", "undo", "newer undo".
  KeyCommands::setRole(newer, KeyCommandRole::Done);
  driver.pressKey(Key::Z, KeyModifierControl);
  driver.pressKey(Key::Return);
  EXPECT_EQ(log, (Log{"newer undo", "undo", "newer undo"}));
}

TEST_F(KeyCommandTest, EscapeClosesTheTopAlertPopoverOrOverlayFirst) {
  auto alert = presentAlert(true);
  // Escape runs the alert's cancel action. Only "stop" is logged, so the cancel button underneath
  // was not sent as well.
  EXPECT_TRUE(driver.pressKey(Key::Escape));
  // Gives the dismissal time to finish before the presented controller is checked.
  driver.advance(0.5);
  EXPECT_EQ(log, Log{"stop"});
  EXPECT_FALSE(root->presentedViewController());

  // Return answers an alert's only action; the done button under it is not sent.
  alert = presentAlert(false);
  EXPECT_FALSE(driver.pressKey(Key::Escape)) << "no cancel action: it stays";
  EXPECT_TRUE(driver.pressKey(Key::Return));
  driver.advance(0.5);
  EXPECT_EQ(log, (Log{"stop", "go"}));

  auto popover = ViewController::make<ViewController>();
  popover->setModalPresentationStyle(ModalPresentationStyle::Popover);
  popover->setPreferredContentSize({200, 100});
  popover->popoverPresentationController()->setSourceView(buttons[0]);
  // An assertion, since the following checks mean nothing if the popover never appeared.
  ASSERT_TRUE(root->presentViewControllerAnimatedCompletion(popover, false));
  driver.advance(0.1);
  EXPECT_TRUE(driver.pressKey(Key::Escape));
  driver.advance(0.5);
  EXPECT_FALSE(root->presentedViewController());

  auto menu = View::make<View>(Rect{300, 200, 100, 100});
  root->view()->addSubview(menu);
  // The test's own pointer keeps menu alive after the action removes it, so its superview can
  // still be read below.
  KeyCommands::setCloseAction(menu, [&] { menu->removeFromSuperview(); });
  EXPECT_TRUE(driver.pressKey(Key::Escape));
  EXPECT_FALSE(menu->superview());
  EXPECT_EQ(log, (Log{"stop", "go"})) << "the cancel button waits for the next Escape";
  // With the menu gone nothing lies above the screen, so this Escape falls through to the cancel
  // button.
  EXPECT_TRUE(driver.pressKey(Key::Escape));
  EXPECT_EQ(log, (Log{"stop", "go", "cancel"}));
}
