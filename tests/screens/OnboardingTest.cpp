/*
 * Checks the first-run pages from their geometry up to whole program starts. The plain tests cover
 * the projective mapping that lays a rectangle on four corners, and the fixture's tests turn the
 * pages and compare where the cards land on the stage. The parameterised test starts the launcher
 * three times on one data folder and follows what each start leaves for the next. Screens live on
 * a headless driver, so nothing moves until a test advances it, and a profile and driver must be
 * in place before a screen is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ClipResources.h"
#include "ScreenshotPath.h"
#include "ViewsOf.h"
#include "classic/ViewController.h"
#include "core/KPAppInfo.h"
#include "document/KPSessionViewController.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/main/KPLauncherViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VideoPlayerView.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPOnboardingViewController.h"
#include "screens/KPThumbPlayerView.h"
#include "screens/KPWhatsNewController.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "uikit/oZAppCoverView.h"

namespace {

using plat::Point;
using plat::Rect;

// The corners come out of a division, so they are compared with a small tolerance and not for
// equality.
void expectNear(Point a, Point b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-6) << what;
  EXPECT_NEAR(a.y, b.y, 1e-6) << what;
}

// Where a card's corners land on the stage.
std::array<Point, 4> cardCorners(const plat::ui::View& card) {
  // The corners come in the order top left, top right, bottom left, bottom right, the same as the
  // arguments of rectToQuad and the stage corners used below.
  const auto t = card.layerTransformToSuperview();
  const Rect b = card.bounds();
  std::array<Point, 4> corners;
  const Point local[] = {{b.x(), b.y()}, {b.maxX(), b.y()}, {b.x(), b.maxY()}, {b.maxX(), b.maxY()}};
  // A point that cannot be projected becomes NaN. Each comparison with NaN is false, so expectNear
  // then fails instead of passing on a made-up position.
  for (size_t i = 0; i < 4; ++i) corners[i] = t.projectPoint(local[i]).value_or(Point{NAN, NAN});
  return corners;
}

// Counts the calls, so a test can tell a missing finish from a repeated one.
struct Host : KPOnbordingDelegate {
  void onboardingDone() override { ++done; }
  int done = 0;
};

class OnboardingTest : public EditorStateTest {
 protected:
  // The session container is shared and would outlive the launcher, so it is released by hand. The
  // driver goes after the screens in its window, and the base class last.
  void TearDown() override {
    pager.reset();
    KPSessionViewController::releaseSharedContainer();
    launcher.reset();
    driver.reset();
    plat::ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  void useDevice(plat::Size size, plat::InterfaceIdiom idiom) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = idiom;
    profile.modelIdentifier = idiom == plat::InterfaceIdiom::Phone ? "iPhone12,1" : "iPad13,8";
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    plat::DeviceProfile::setCurrent(profile);
    // The assignment builds the new driver before it destroys an old one. A test that starts more
    // than once therefore resets the driver itself first, as FirstStartTest does at the end of
    // each round.
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
  }

  void present(plat::Size size = {375, 667}, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    useDevice(size, idiom);
    pager = plat::ui::ViewController::make<KPOnboardingViewController>();
    pager->setDelegate(host);
    driver->window().setRootViewController(pager);
    driver->advance(0.5);
  }

  // Advances one frame at a time, so the condition is seen close to the moment it comes true. The
  // result is false when the wait gives up, so callers assert it.
  bool waitUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<KPOnboardingViewController> pager;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<KPLauncherViewController> launcher;
};

}  // namespace

// The quad is a card tilted by 0.3: its top edge is 210 wide instead of 300, moved in by 45 at
// each end, and lowered by 60 of the 200.
TEST(OnboardingCardsTest, TheRectangleCornersLandOnTheQuadCorners) {
  const Rect rect{0, 0, 300, 200};
  const Point tl{45, 60}, tr{255, 60}, bl{0, 200}, br{300, 200};
  const auto t = KPOnboardingViewController::rectToQuad(rect, tl, tr, bl, br);
  EXPECT_EQ(t.m13, 0);
  EXPECT_EQ(t.m33, 1);
  EXPECT_EQ(t.m44, 1);
  // m24 makes the divisor depend on y. It is 1 at the top, where the edge is 210 wide, and must be
  // 0.7 at the bottom to give 210 / 0.7 = 300. So m24 is -0.3 / 200 = -0.0015.
  EXPECT_NE(t.m24, 0) << "a narrowed top needs perspective";
  expectNear(*t.projectPoint({0, 0}), tl, "top left");
  expectNear(*t.projectPoint({300, 0}), tr, "top right");
  expectNear(*t.projectPoint({0, 200}), bl, "bottom left");
  expectNear(*t.projectPoint({300, 200}), br, "bottom right");
  // The same corners from a rectangle placed elsewhere.
  const auto moved = KPOnboardingViewController::rectToQuad({10, 20, 30, 40}, tl, tr, bl, br);
  // The rectangle starts at (10, 20) and measures 30 by 40, so its bottom right corner is (40,
  // 60). A mapping that ignored the origin would miss the target.
  expectNear(*moved.projectPoint({40, 60}), br, "moved rectangle");
}

TEST(OnboardingCardsTest, TheIdentityQuadAndADegenerateQuadStayFinite) {
  const auto same =
      KPOnboardingViewController::rectToQuad({0, 0, 100, 50}, {0, 0}, {100, 0}, {0, 50}, {100, 50});
  EXPECT_TRUE(same.isIdentity());
  // All four corners fall on one point, so no invertible mapping exists. The test asks only for
  // finite numbers, since a NaN or infinity would spread into the layer's geometry.
  const auto flat = KPOnboardingViewController::rectToQuad({0, 0, 100, 50}, {5, 5}, {5, 5}, {5, 5}, {5, 5});
  for (const double v : flat.values()) EXPECT_TRUE(std::isfinite(v));
  // The x values run from 0 to 100 and the y values from 10 to 80. The result is origin and size,
  // hence a height of 70 and not 80.
  EXPECT_EQ(KPOnboardingViewController::boundingBoxForQuad({90, 10}, {10, 12}, {0, 70}, {100, 80}),
            (Rect{0, 10, 100, 70}));
}

TEST_F(OnboardingTest, EachPageLaysTheCardsAsItsTableSays) {
  present();
  const Rect stage = pager->imageView()->bounds();
  const Point f[] = {{0, 0}, {stage.width(), 0}, {0, stage.height()}, {stage.width(), stage.height()}};
  // Tilt 0 with shift 0 is the stage itself, untransformed.
  auto& first = *pager->cards()[0];
  pager->tilt3D(first, 0, 0);
  EXPECT_TRUE(first.transform3D().isIdentity());
  EXPECT_EQ(first.frame(), stage);
  // Undoes the tilt made by hand above, so the loop starts from the real first page.
  pager->setupViewsForPage(0);

  struct Page {
    std::array<double, 6> alpha;  // cards 1, 2, 3, 1b, 2b, 3b
  };
  // One row for each page, read by page number. A larger kPageCount needs another row here, or the
  // loop reads past the end.
  const Page pages[] = {{{1, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0, 1}}, {{0, 0, 0, 1, 0.7, 0.7}},
                        {{1, 1, 1, 0, 0, 0}}, {{1, 1, 1, 0, 0, 0}}, {{1, 1, 0, 1, 0, 0}},
                        {{1, 1, 0, 1, 0, 0}}};
  for (int page = 0; page < KPOnboardingViewController::kPageCount; ++page) {
    SCOPED_TRACE(page);
    // Page 0 is already shown by present(), so the first step forward belongs to page 1.
    if (page > 0) pager->next();
    driver->advance(1);
    EXPECT_EQ(pager->currentPage(), page);
    const auto cards = pager->cards();
    // The values are read after a full second, when the page's animation has set them for good.
    for (size_t i = 0; i < cards.size(); ++i) EXPECT_DOUBLE_EQ(cards[i]->alpha(), pages[page].alpha[i]) << i;
    const auto corners = cardCorners(*cards[0]);
    // Card 1 is tilted on pages 1 to 3 and flat on the others. Its position is checked even where
    // its alpha is 0, as on page 1. On a stage of 300 by 200 the tilted top left would be (45,
    // 60).
    if (page == 0 || page >= 4) {
      for (size_t c = 0; c < 4; ++c) expectNear(corners[c], f[c], "card 1 flat on the stage");
    } else {
      // Tilted 0.3 with no shift: the top narrowed and lowered by 0.3.
      expectNear(corners[0], {0.15 * stage.width(), 0.3 * stage.height()}, "tilted top left");
      expectNear(corners[3], f[3], "tilted bottom right");
    }
    if (page >= 4) {
      // Card 3 shrinks to a small rectangle on the last three pages. Its side is the same fraction
      // of the stage's width and height, so it keeps the stage's proportions.
      const double side = KPOnboardingViewController::kSmallQuadSide;
      const auto small = cardCorners(*cards[2]);
      expectNear(small[0], {0.427 * stage.width(), 0.359 * stage.height()}, "small quad top left");
      expectNear(small[3], {(0.427 + side) * stage.width(), (0.359 + side) * stage.height()},
                 "small quad corner");
    }
    const std::string name = "onboarding-phone-page" + std::to_string(page) + ".png";
    if (page % 2 == 0) {
      EXPECT_TRUE(driver->screenshotToPng(screenstest::shot(name)));
    }
  }
  EXPECT_EQ(pager->permissionLabel()->alpha(), 1);
  EXPECT_EQ(pager->skipButton()->alpha(), 0);
  EXPECT_EQ(pager->nextButton()->currentTitle(), "START");
  EXPECT_EQ(pager->labels()[static_cast<size_t>(pager->currentElementIndex())]->text(), "");
  EXPECT_EQ(host->done, 0);
  // On the last page next() has no page to turn to and calls the delegate instead, in the same
  // call, so no time is advanced before the check.
  pager->next();
  EXPECT_EQ(host->done, 1) << "START finishes";
}

TEST_F(OnboardingTest, SwipesTurnPagesBothWaysButNeverFinish) {
  present();
  // There is no page before the first, so the drag must leave it in place. The drags drift by 5
  // points vertically, as a finger does, and still count as sideways.
  driver->drag({{100, 300}, {300, 305}});  // right on the first page
  driver->advance(1);
  EXPECT_EQ(pager->currentPage(), 0);
  driver->drag({{300, 300}, {100, 305}});
  driver->advance(1);
  EXPECT_EQ(pager->currentPage(), 1);
  EXPECT_EQ(pager->labels()[1]->text(), pager->pageMessages()[1]);
  EXPECT_EQ(pager->labels()[1]->alpha(), 1);
  EXPECT_EQ(pager->labels()[0]->alpha(), 0);
  // Five of the eight swipes go from page 1 to page 6. The other three meet the last page, where
  // next() would have finished but a swipe must not.
  for (int i = 0; i < 8; ++i) pager->swipe(true);
  driver->advance(1);
  EXPECT_EQ(pager->currentPage(), 6);
  EXPECT_EQ(host->done, 0) << "a swipe on the last page changes nothing";
  pager->swipe(false);
  driver->advance(1);
  EXPECT_EQ(pager->currentPage(), 5);
}

TEST_F(OnboardingTest, SkipRecordsTheFactAndTellsTheHost) {
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("onboarding-tablet-page0.png")));
  pager->next();
  pager->next();
  driver->advance(1);
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("onboarding-tablet-page2.png")));
  driver->tapView(*pager->skipButton());
  driver->advance(0.5);
  EXPECT_EQ(host->done, 1);
  EXPECT_TRUE(oZAppData::getAppData()->onboardingDone());
  // Dropping the instance forces the next getAppData() to load from disk. Without it the check
  // would only see the value still in memory.
  oZAppData::releaseSharedInstance();
  EXPECT_TRUE(oZAppData::getAppData()->onboardingDone()) << "read back from the data folder";
}

TEST_F(OnboardingTest, TheStageIsLaidAgainInTheNewSizeAfterATurn) {
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  pager->next();
  driver->advance(1);
  driver->resizeScreen({768, 1024});
  driver->advance(1);
  const Rect stage = pager->imageView()->bounds();
  // Card 3b is the only visible card on page 1. Its bottom right corner belongs on the stage's
  // corner, so a card still laid for the 1024 wide screen would miss it.
  const auto corners = cardCorners(*pager->cards()[5]);
  expectNear(corners[3], {stage.width(), stage.height()}, "card 3b keeps to the new stage");
}

namespace {

// Three starts on one data folder in the interface of the parameter: the
// first shows the pages, the second this build's what's-new sheet with its
// clips looping, the third goes straight to the sessions.
class FirstStartTest : public OnboardingTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool kova() const { return GetParam(); }

  // The main screen is one of two unrelated types, so both casts are tried. A null main screen
  // fails both and gives null, which lets the waits below call this while the launcher is still
  // starting.
  std::shared_ptr<KPOnboardingViewController> pages() const {
    if (const auto screen = std::dynamic_pointer_cast<KPKovaViewController>(launcher->mainScreen())) {
      return screen->onboardingViewController();
    }
    const auto screen = std::dynamic_pointer_cast<ViewController>(launcher->mainScreen());
    return screen ? screen->onboardingViewController() : nullptr;
  }

  // Looks at the main screen in the same two steps as pages(); false also covers a main screen
  // that is not there yet.
  bool sessionsShown() const {
    if (const auto screen = std::dynamic_pointer_cast<KPKovaViewController>(launcher->mainScreen())) {
      return screen->sessionVC() != nullptr;
    }
    const auto screen = std::dynamic_pointer_cast<ViewController>(launcher->mainScreen());
    return screen && screen->sessionsViewController() != nullptr;
  }
};

}  // namespace

// Each round builds a launcher and takes it down again, and only the data folder carries over.
// Skipping the pages in round 0 makes the sheet due in round 1, and closing the sheet leaves round
// 2 with nothing to show before the sessions.
TEST_P(FirstStartTest, PagesFirstThenTheSheetThenStraightToTheSessions) {
  // As the program's start does; the Kova screen's scheme fonts are among them.
  ASSERT_TRUE(plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory()));
  screenstest::ClipResources resources;
  // The default of 5 frames at 10 per second makes a clip of half a second, which the looping
  // check below counts on.
  ASSERT_TRUE(resources.addClip("changeSetAutoMask"));
  // Clears the record of the sheet shown last, so that it is due once the pages are done.
  KPAppInfo::info().setLastVersionWhatsNewShown(std::nullopt);
  struct ErrorLines {
    std::vector<std::string> lines;
    ErrorLines() {
      plat::setLogSink([this](plat::LogLevel level, std::string_view line) {
        if (level == plat::LogLevel::Error) lines.emplace_back(line);
      });
    }
    // The sink holds a pointer to this object, so it is removed before the lines it writes to are
    // destroyed.
    ~ErrorLines() { plat::setLogSink({}); }
  } errors;
  // An empty library with access already granted, so no permission question gets in the way of the
  // starts.
  const auto manifest = plat::Json::parse(R"({"authorization": "authorized", "assets": []})");
  ASSERT_TRUE(manifest);
  plat::photos::PhotoLibrary::setShared(
      plat::photos::PhotoLibrary::fromManifest(*manifest, folder_.path() / "Pictures"));
  const std::string device = kova() ? "kova" : "classic";
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    // Set before the launcher exists, as it decides which of the two main screens the launcher
    // makes.
    oZSettings::getSettings().setUseKovaUI(kova());
    useDevice({375, 667}, plat::InterfaceIdiom::Phone);
    KPDataUIInterface::create();
    launcher = plat::ui::ViewController::make<KPLauncherViewController>();
    driver->window().setRootViewController(launcher);
    if (start == 0) {
      // The black of a first start carries the cover's spinner from the
      // first frame until the pages are up.
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      ASSERT_TRUE(oZAppCoverView::isCovered()) << "the first frame";
      const auto cover = oZAppCoverView::currentCover();
      EXPECT_TRUE(oZAppCoverView::isUIFrozen());
      // Kept to compare after 0.2 seconds: isAnimating() alone would also hold for a spinner that
      // never moves.
      const int phase = cover->waitView()->phase();
      driver->advance(0.2);
      EXPECT_TRUE(cover->waitView()->isAnimating());
      EXPECT_NE(cover->waitView()->phase(), phase) << "the spinner turns";
      EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("first-start-cover-" + device + ".png")));
    }
    driver->advance(0.5);
    // Compares both ways: the Kova screen must be there when chosen and must be absent when it is
    // not.
    ASSERT_EQ(std::dynamic_pointer_cast<KPKovaViewController>(launcher->mainScreen()) != nullptr, kova());
    if (start == 0) {
      ASSERT_TRUE(waitUntil([&] { return pages() != nullptr; }));
      driver->advance(3.5);
      EXPECT_EQ(plat::ui::ViewController::topMostController(), pages());
      EXPECT_FALSE(oZAppCoverView::isCovered()) << "the pages are on screen";
      EXPECT_FALSE(oZAppCoverView::currentCover()) << "the cover has gone";
      EXPECT_FALSE(oZAppCoverView::isUIFrozen());
      EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("first-start-" + device + ".png")));
      driver->tapView(*pages()->skipButton());
    }
    if (start == 1) {
      std::shared_ptr<KPWhatsNewController> sheet;
      ASSERT_TRUE(waitUntil([&] {
        // The sheet sits inside a navigation controller, so the topmost controller has to be
        // unwrapped first. Until both casts succeed the sheet stays null and the wait goes on.
        const auto top = std::dynamic_pointer_cast<plat::ui::NavigationController>(
            plat::ui::ViewController::topMostController());
        sheet = top ? std::dynamic_pointer_cast<KPWhatsNewController>(top->topViewController()) : nullptr;
        return sheet != nullptr;
      }));
      const auto clips = screenstest::viewsOf<KPThumbPlayerView>(sheet->scrollView());
      ASSERT_EQ(clips.size(), 1u);
      // The clip ends at 0.5 and 1.0 seconds, so one that plays through once, or repeats only
      // once, has stopped by now.
      driver->advance(1.25);  // past two ends of the half-second clip
      EXPECT_TRUE(clips[0]->player()->isPlaying()) << "the clip loops";
      EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("second-start-" + device + ".png")));
      EXPECT_FALSE(sessionsShown()) << "the sessions wait for the sheet";
      sheet->close();
    }
    ASSERT_TRUE(waitUntil([&] { return sessionsShown(); }));
    EXPECT_FALSE(pages());
    EXPECT_TRUE(oZAppData::getAppData()->onboardingDone());
    // Takes the round down in the order of TearDown, then drops the app data so the next start
    // reads what this one saved, as a new process would.
    KPSessionViewController::releaseSharedContainer();
    launcher.reset();
    driver.reset();
    oZAppData::releaseSharedInstance();
  }
  // The library works on a folder of this test and must not stay shared after it.
  plat::photos::PhotoLibrary::setShared(nullptr);
  // The message is built only when the check fails, and then there is at least one line, so
  // front() is not called on an empty list.
  EXPECT_TRUE(errors.lines.empty()) << "a normal start logs no error: " << errors.lines.front();
}

// Runs the test once with false and once with true. The names replace the plain index in the
// test's name, so a failure tells which interface it came from.
INSTANTIATE_TEST_SUITE_P(BothInterfaces, FirstStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Kova" : "Classic";
                         });
