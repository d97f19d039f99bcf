/*
 * Drives a modal message box with pictures through a headless window and simulated time: fading
 * in, cycling its pictures on a timer, answering its delegate and turning on a phone. Most tests
 * share a fixture that puts a screen in the window before the box is shown, while the phone test
 * builds its own smaller window. Time moves through driver.advance, so the checks just before and
 * just after a step pin down the timer and the fades. The editor state is set up ahead of the
 * boxes and dropped after them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

#include "Screenshots.h"
#include "core/oZAppData.h"
#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "support/TempDir.h"
#include "uikit/oZImageMessageBox.h"
#include "uikit/oZImageMessageBoxDelegate.h"

using plat::graphics::Color;
using plat::ui::HeadlessDriver;

namespace {

// The box registers with the editor state: a fresh data folder for it, and
// the state dropped when the test ends.
class EditorStateScope {
 public:
  EditorStateScope() { plat::Paths::setDataDirectory(folder_.path()); }
  // The shared instance goes first, while its data folder is still set and present; folder_ itself
  // is destroyed after this body has run.
  ~EditorStateScope() {
    oZAppData::releaseSharedInstance();
    plat::Paths::setDataDirectory({});
  }
  EditorStateScope(const EditorStateScope&) = delete;
  EditorStateScope& operator=(const EditorStateScope&) = delete;

 private:
  testsupport::TempDir folder_;
};

// Keeps a list instead of a flag, so that a second answer from the same box would show up.
class Answers : public oZImageMessageBoxDelegate {
 public:
  void imageMessageBoxOkayed(oZImageMessageBox&, bool okayed) override { answers.push_back(okayed); }
  std::vector<bool> answers;
};

plat::graphics::Image picture(int r, int g, int b) {
  oZImage pixels(120, 80);
  oZRGBAColor colour;
  oZSetRGBA(colour, r, g, b, 255);
  pixels.fillWithColor(colour);
  return *pixels.getUIImage();
}

class oZImageMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->setBackgroundColor(Color{0.3, 0.4, 0.5, 1});
    driver.window().setRootViewController(screen);
    box->setDelegate(answers);
    driver.advance(0.1);
  }

  void show(std::vector<plat::graphics::Image> images) {
    box->showMessageBoxWithMessageImageOkayCancel("Close the loop to select", std::move(images), "Okay",
                                                  "Cancel");
  }

  // Declared first, so it is built before the driver and the box and destroyed after them. Moved
  // further down, it would release the shared state while the box still exists.
  EditorStateScope editorState;
  HeadlessDriver driver{{.size = {600, 400}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
  std::shared_ptr<oZImageMessageBox> box = plat::ui::ViewController::make<oZImageMessageBox>();
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

}  // namespace

TEST_F(oZImageMessageBoxTest, TheBoxFadesInCentredAndCrossFadesItsPicturesEvery07Seconds) {
  show({picture(220, 60, 40), picture(40, 160, 220), picture(60, 200, 80)});
  EXPECT_EQ(box->view()->superview(), screen->view());
  // Centred in the 600 by 400 window: (600 - 380) / 2 = 110 and (400 - 258) / 2 = 71.
  EXPECT_EQ(box->containerView()->frame(), (plat::Rect{110, 71, 380, 258}));
  // The view's own alpha takes its final value at once; the presentation alpha is what the fade
  // moves, and no time has passed yet.
  EXPECT_EQ(box->view()->alpha(), 1);
  EXPECT_EQ(box->view()->presentationAlpha(), 0);
  EXPECT_EQ(box->messageLabel()->text(), "Close the loop to select");
  EXPECT_EQ(box->currentImage(), 1);  // one advance at once
  // The timer ticks 0.7 seconds after the show. At 0.65 picture 1 is still current, at 0.75 it is
  // picture 2, and at 1.45 the second tick has wrapped from 2 to 0.
  driver.advance(0.65);
  EXPECT_EQ(box->currentImage(), 1);
  driver.advance(0.1);
  EXPECT_EQ(box->currentImage(), 2);
  driver.advance(0.7);
  EXPECT_EQ(box->currentImage(), 0);
  driver.screenshotToPng(uikittest::screenshotPath("message_box"));

  // Shown once: a second show changes nothing.
  box->showMessageBoxWithMessageImageOkayCancel("Other", {picture(0, 0, 0)}, "A", "B");
  EXPECT_EQ(box->messageLabel()->text(), "Close the loop to select");
}

TEST_F(oZImageMessageBoxTest, OnePictureStillCrossFadesAndNoPicturesRunNoTimer) {
  show({picture(220, 60, 40)});
  driver.advance(1.5);
  // Advancing among one picture wraps back to index 0, so the index stands still while the timer
  // keeps running.
  EXPECT_EQ(box->currentImage(), 0);
  ASSERT_TRUE(box->timer());
  EXPECT_TRUE(box->timer()->isValid());

  // A second box with the same delegate. The first one stays open and unanswered, so the single
  // false at the end comes from this box's cancel.
  auto bare = plat::ui::ViewController::make<oZImageMessageBox>();
  bare->setDelegate(answers);
  bare->showMessageBoxWithMessageImageOkayCancel("No pictures", {}, "Okay", "Cancel");
  driver.advance(1.5);
  EXPECT_TRUE(bare->isShown());
  EXPECT_EQ(bare->timer(), nullptr);
  EXPECT_EQ(bare->imageView()->image().size(), (plat::Size{0, 0}));
  bare->onCancel();
  driver.advance(0.5);
  EXPECT_EQ(answers->answers, (std::vector<bool>{false}));
}

TEST_F(oZImageMessageBoxTest, TheBoxAnswersOnceAfterItsFade) {
  struct Case {
    bool okay;
  };
  for (const auto& c : std::vector<Case>{{true}, {false}}) {
    auto each = plat::ui::ViewController::make<oZImageMessageBox>();
    // Each pass gets its own box and its own listener, as a box can be shown and answered just
    // once.
    auto heard = std::make_shared<Answers>();
    each->setDelegate(heard);
    each->showMessageBoxWithMessageImageOkayCancel("Question", {picture(1, 2, 3), picture(4, 5, 6)}, "Yes",
                                                   "No");
    driver.advance(0.4);
    auto button = c.okay ? each->okayButton() : each->cancelButton();
    const auto centre = driver.centerOfView(*button);
    // Two taps and a direct onOkay follow each other, and the first tap decides. In the cancel
    // case the late onOkay would otherwise turn the answer into true.
    driver.touchUp(driver.touchDown(centre));
    driver.touchUp(driver.touchDown(centre));
    each->onOkay();
    driver.advance(0.2);
    // The delegate hears nothing while the box is still fading; the answer comes with the box's
    // removal from its superview and the stop of its timer.
    EXPECT_TRUE(heard->answers.empty());
    driver.advance(0.2);
    EXPECT_EQ(heard->answers, (std::vector<bool>{c.okay}));
    EXPECT_EQ(each->view()->superview(), nullptr);
    EXPECT_FALSE(each->timer()->isValid());
  }
}

TEST(oZImageMessageBoxPhoneTest, OnAPhoneTheBoxTakesFourFifthsOfTheShorterSideAndTurnsWithTheDevice) {
  EditorStateScope editorState;
  HeadlessDriver driver{{.size = {390, 844}, .idiom = plat::InterfaceIdiom::Phone}};
  auto screen = plat::ui::ViewController::make();
  driver.window().setRootViewController(screen);
  auto box = plat::ui::ViewController::make<oZImageMessageBox>();
  // Four fifths of 390 is 312, while the height of 258 is the same as in the 600 by 400 window.
  // The size is available before the box is shown.
  EXPECT_EQ(box->getSize(), (plat::Size{312, 258}));
  box->showMessageBoxWithMessageImageOkayCancel("Turn", {picture(10, 20, 30)}, "Okay", "Cancel");
  struct Case {
    int64_t orientation;
    float angle;
  };
  // Rounded to single precision before rotation() widens it again. The transforms are compared
  // with ==, and a double precision quarter turn would give slightly different entries.
  const float quarter = float(std::numbers::pi / 2);
  for (const auto& c : std::vector<Case>{{3, quarter}, {4, -quarter}, {1, 0}}) {
    box->changeOrientationTo(c.orientation);
    // Long enough for the turn to finish, so the presentation transform has caught up with the one
    // that was set.
    driver.advance(0.35);
    const auto expected =
        c.angle == 0 ? plat::AffineTransform{} : plat::AffineTransform::rotation(double(c.angle));
    EXPECT_EQ(box->containerView()->transform(), expected) << c.orientation;
    EXPECT_EQ(box->containerView()->presentationTransform(), expected) << c.orientation;
  }
  box->onOkay();
  driver.advance(0.5);
}
