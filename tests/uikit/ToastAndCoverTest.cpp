/*
 * Exercises three overlays that are reached through static calls: the toast message, the cover
 * over the whole app and the view that freezes the interface. Requests from a worker thread, and
 * several made on the main thread, only queue their work, so the tests call runMainQueue before
 * they look for a result. After that driver.advance moves the fades forward by exact amounts. A
 * cover that has been told to go stays as the current cover until its fade ends, so being covered
 * and having a cover are checked separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "UIKitScreenTest.h"
#include "core/KPStartupInterface.h"
#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace {

using ToastTest = UIKitScreenTest;

TEST_F(ToastTest, AMessageFromAnyThreadShowsAtTheNextTurnAndFadesInPlace) {
  std::thread worker([] { KPStartupInterface::standard().showMessage("Nothing\nto undo"); });
  // Joining first makes sure the request is queued before the main queue is run.
  worker.join();
  const auto host = oZAppData::getAppData()->rotatedAppView();
  runMainQueue();
  const auto toast = oZInfoView::sharedToast();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->superview(), host);
  // The line break in the message becomes a space, so the toast stays on one line.
  EXPECT_EQ(toast->label()->text(), "Nothing to undo");
  const plat::Rect frame = toast->frame();
  EXPECT_EQ(frame.height(), 40);
  EXPECT_EQ(static_cast<int>(frame.width()) % 2, 0);
  EXPECT_GT(frame.width(), 30);
  EXPECT_DOUBLE_EQ(frame.midX(), kPhone.width / 2);
  EXPECT_EQ(frame.minY(), KPDataUIInterface::getDataUIInterface()->topBarHeight() + 10) << "portrait";
  EXPECT_EQ(toast->label()->fittingFontScale(), 1);
  driver->advance(0.1);
  screenshot("toast");

  driver->advance(oZInfoView::kFadeDelay + oZInfoView::kFadeDuration);
  EXPECT_EQ(toast->presentationAlpha(), 0);
  EXPECT_EQ(toast->superview(), host) << "the faded toast stays until the next message";

  // A long message reuses the one view, is cut to the host less 4 points
  // (made even) with a smaller font, and is fully visible again.
  oZAppData::getAppData()->showMessage(std::string(80, 'W'));
  runMainQueue();
  EXPECT_EQ(oZInfoView::sharedToast(), toast);
  // With a host 375 points wide, 375 - 4 = 371, which goes down to the even 370.
  EXPECT_EQ(toast->frame().width(), 370);
  // The first fade had brought the drawn alpha to 0, so the new message has to bring it back at
  // once.
  EXPECT_EQ(toast->presentationAlpha(), 1);
  EXPECT_LT(toast->label()->fittingFontScale(), 1);
  driver->advance(1);
  // One second falls inside the new fade: past its delay, yet before its end.
  EXPECT_GT(toast->presentationAlpha(), 0) << "a new fade started";
  EXPECT_LT(toast->presentationAlpha(), 1);
}

using CoverTest = UIKitScreenTest;

TEST_F(CoverTest, TheCoverBlocksTouchesAndEndsWithALastMessage) {
  std::thread worker([] { KPStartupInterface::standard().coverApp("Saving...", false); });
  worker.join();
  // The worker has finished, but the cover goes up only when the main queue runs.
  EXPECT_FALSE(oZAppCoverView::isCovered());
  runMainQueue();
  ASSERT_TRUE(oZAppCoverView::isCovered());
  const auto cover = oZAppCoverView::currentCover();
  EXPECT_EQ(cover->superview(), screen->view());
  EXPECT_EQ(cover->getMessageLabel()->text(), "Saving...");
  EXPECT_TRUE(cover->waitView()->isAnimating());
  // The box is centred on the screen: 138.5 + 98 / 2 = 187.5 and 308.5 + 50 / 2 = 333.5.
  EXPECT_EQ(cover->getBackgroundView()->frame(), (plat::Rect{138.5, 308.5, 98, 50}));
  oZAppCoverView::coverAppWithMessageShowActivity("Second", true);
  EXPECT_EQ(cover->getMessageLabel()->text(), "Saving...") << "a second request is ignored";
  oZAppCoverView::updateMessage("Saving 2 of 3...");
  runMainQueue();
  EXPECT_EQ(cover->getMessageLabel()->text(), "Saving 2 of 3...");
  driver->advance(0.2);
  // The point (30, 30) lies outside the message box, so this shows that the cover takes touches
  // over the whole screen.
  EXPECT_EQ(driver->window().hitTestWithEvent({30, 30}, nullptr), cover);
  screenshot("cover");

  oZAppCoverView::uncoverWithMessage("Saved");
  runMainQueue();
  // The app counts as uncovered as soon as the last message shows, although the view remains until
  // its fade is over.
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_EQ(cover->getMessageLabel()->text(), "Saved");
  EXPECT_FALSE(cover->waitView()->isAnimating());
  EXPECT_NE(driver->window().hitTestWithEvent({30, 30}, nullptr), cover) << "touches pass meanwhile";
  // That adds up to 1.45 s with the cover still present. The next 0.1 s brings it to 1.55 s, by
  // which time it must be gone.
  driver->advance(0.2 + 1.0 + 0.25);
  EXPECT_EQ(oZAppCoverView::currentCover(), cover) << "still fading out";
  driver->advance(0.1);
  EXPECT_FALSE(oZAppCoverView::currentCover());
  EXPECT_FALSE(cover->superview());

  oZAppCoverView::uncover();  // without a cover: nothing
  runMainQueue();
  EXPECT_FALSE(oZAppCoverView::currentCover());
}

TEST_F(CoverTest, ACoverAskedForWhileTheLastOneFadesComesBackAndStays) {
  oZAppCoverView::coverAppWithMessageShowActivity("Saving...", true);
  oZAppCoverView::uncover();
  // The uncover request is queued, and running it starts the fade. The two asserts below confirm
  // the state in between: a cover exists but no longer counts as covering.
  runMainQueue();
  driver->advance(0.1);
  ASSERT_TRUE(oZAppCoverView::currentCover());
  ASSERT_FALSE(oZAppCoverView::isCovered());

  // On the main thread the cover is up when the call returns, so the checks follow without running
  // the queue.
  oZAppCoverView::coverAppWithMessageShowActivity("Analyzing...", true);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  const auto cover = oZAppCoverView::currentCover();
  EXPECT_EQ(cover->getMessageLabel()->text(), "Analyzing...");
  driver->advance(2);  // well past the old cover's removal
  // The removal planned by the earlier uncover must not take away the cover that was asked for
  // since.
  EXPECT_EQ(oZAppCoverView::currentCover(), cover);
  EXPECT_EQ(cover->superview(), screen->view());
  EXPECT_EQ(screen->view()->subviews().back(), cover);
  EXPECT_EQ(driver->window().hitTestWithEvent({30, 30}, nullptr), cover);

  const auto check = plat::graphics::Image::withColor(plat::graphics::Color{0, 1, 0, 1});
  oZAppCoverView::uncoverWithImage(check);
  runMainQueue();
  // An image replaces the message altogether: the text is emptied and the box behind it turns
  // clear.
  EXPECT_EQ(cover->getMessageLabel()->text(), "");
  EXPECT_EQ(cover->getBackgroundView()->backgroundColor(), plat::graphics::Color::clear());
  EXPECT_FALSE(cover->getImageView()->image().isEmpty());
  // An image is gone after 1.05 s, sooner than the last message above, which was still fading at
  // 1.45 s.
  driver->advance(0.2 + 0.5 + 0.35);
  EXPECT_FALSE(oZAppCoverView::currentCover());
}

TEST_F(CoverTest, FreezingKeepsOneViewOnTheTopMostScreenAndRunsInOrder) {
  oZAppCoverView::unfreezeUI();  // nothing to take down
  oZAppCoverView::freezeUI();
  oZAppCoverView::freezeUI();
  EXPECT_FALSE(oZAppCoverView::isUIFrozen()) << "freezing goes through the main queue";
  runMainQueue();
  ASSERT_TRUE(oZAppCoverView::isUIFrozen());
  // Kept to check that later freezes reuse this same view instead of adding another.
  const auto frozen = screen->view()->subviews().back();
  EXPECT_EQ(std::count_if(screen->view()->subviews().begin(), screen->view()->subviews().end(),
                          [&](const auto& view) { return view == frozen; }),
            1);
  EXPECT_EQ(driver->window().hitTestWithEvent({100, 100}, nullptr), frozen);

  const auto presented = plat::ui::ViewController::make<plat::ui::ViewController>();
  screen->presentViewControllerAnimatedCompletion(presented, false);
  driver->advance(0.5);
  // Unlike freezeUI, this call has done its work when it returns, so the new parent can be checked
  // without running the queue.
  oZAppCoverView::freezeUIWithColor(plat::graphics::Color::black(0.5));
  EXPECT_EQ(frozen->superview(), presented->view()) << "moved onto the new top-most screen";

  oZAppCoverView::unfreezeUI();
  oZAppCoverView::freezeUI();
  // Both requests wait in the queue and run in the order they were made. Run the other way round,
  // they would leave the interface unfrozen.
  runMainQueue();
  EXPECT_TRUE(oZAppCoverView::isUIFrozen()) << "the later freeze runs last";
  oZAppCoverView::unfreezeUI();
  runMainQueue();
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_FALSE(frozen->superview());
}

}  // namespace
