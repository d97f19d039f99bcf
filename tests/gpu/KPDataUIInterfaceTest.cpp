/*
 * Checks the canvas geometry: margins around the image, the fitted and zoomed image rectangles,
 * and conversions between view points and layer points. Tests place a layer in the shared app
 * data's stack, supply the view bounds through a reader function and compare rectangles and points
 * worked out by hand. The geometry also queues zoom states and leaves a file behind when a layer
 * is missing, which the next instance reports and deletes. Much of the state is shared, so cases
 * that need an empty stack release the app data first.
 */
#include "gpu/KPDataUIInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/EditorStateTest.h"

namespace {

using Margins = KPDataUIInterface::Margins;

// Returns the whole log for substring searches. If no log file exists the text is empty, so a
// check that an event is absent also holds then.
std::string analyticsLog() {
  std::ifstream file(plat::Analytics::logFilePath());
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Conversions go through scales and rotations, so points are compared within a tolerance rather
// than exactly.
void expectNear(plat::Point actual, plat::Point expected, double tolerance = 1e-3) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class KPDataUIInterfaceTest : public EditorStateTest {
 protected:
  // A canvas of the given size with one layer over all of it, in a 400 x 400
  // canvas view.
  std::shared_ptr<KPDataUIInterface> makeCanvas(double width, double height) {
    auto stack = oZAppData::getAppData()->getLayerStack();
    auto layer = KPLayer::initDummyWithImage(KPMetalImage::createWithSize({width, height}), nullptr);
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    stack->addLayer(layer);
    auto geometry = KPDataUIInterface::create();
    geometry->setImageViewBoundsReader([] { return plat::Rect{0, 0, 400, 400}; });
    return geometry;
  }

  static std::filesystem::path resendFile() {
    return oZCommon::getLibraryPathForFileForSession(KPDataUIInterface::kResendFileName, false);
  }
};

TEST_F(KPDataUIInterfaceTest, MarginsFollowOrientationAndInterface) {
  const auto geometry = KPDataUIInterface::create();
  EXPECT_EQ(KPDataUIInterface::getDataUIInterface(), geometry);
  // The two side margins come first, then top and bottom. Orientations 3 and 4 move the bar
  // margins 69 and 105 to the sides, in opposite order.
  EXPECT_EQ(geometry->margins(), (Margins{5, 5, 69, 105}));
  geometry->preludeChangeOrientationTo(3);
  EXPECT_EQ(geometry->margins(), (Margins{69, 105, 5, 5}));
  geometry->preludeChangeOrientationTo(4);
  EXPECT_EQ(geometry->margins(), (Margins{105, 69, 5, 5}));
  oZSettings::getSettings().setUseKovaUI(true);
  // The interface setting is picked up through reset(), which also returns from orientation 4 to
  // the upright layout; the bottom margin grows from 105 to 141.
  geometry->reset();
  EXPECT_EQ(geometry->margins(), (Margins{5, 5, 69, 141}));
}

TEST_F(KPDataUIInterfaceTest, SafeAreaInsetsOfTheWindowGrowTheBars) {
  auto screen = std::make_shared<plat::ui::Screen>();
  screen->setSafeAreaInsets(plat::ui::EdgeInsets{44, 0, 34, 0});
  const auto window = plat::ui::View::make<plat::ui::Window>(screen);
  // The window becomes the key window before the geometry is created, so the insets are in place
  // when the bars are measured.
  plat::ui::Application::shared().setKeyWindow(window);
  const auto geometry = KPDataUIInterface::create();
  EXPECT_EQ(geometry->topBarHeight(), 88);
  EXPECT_EQ(geometry->bottomBarHeight(), 78);
  EXPECT_EQ(geometry->topMargin(), 44);
  EXPECT_EQ(geometry->bottomMargin(), 34);
  // The top margin is the bar height plus 5: 88 + 5 = 93. The bottom margin grows by the whole
  // inset: 105 + 34 = 139.
  EXPECT_EQ(geometry->margins(), (Margins{5, 5, 93, 139}));
}

TEST_F(KPDataUIInterfaceTest, GeometryFollowsTheEditorStatesOrientationChanges) {
  plat::DeviceProfile::setCurrent({"iPhone10,3", plat::InterfaceIdiom::Phone, 375, 812, 3});
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  const auto geometry = KPDataUIInterface::create();
  // The change is sent to the app data, not to the geometry, so this checks the link between them.
  // The margins must equal those that preludeChangeOrientationTo(3) gives.
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  EXPECT_EQ(geometry->margins(), (Margins{69, 105, 5, 5}));
}

TEST_F(KPDataUIInterfaceTest, ZoomQueueDrainsOldestFirstAndKeepsTheLastState) {
  const auto geometry = KPDataUIInterface::create();
  // An empty queue still yields a usable state: scale 1 without offset at first, and later the
  // last state taken out, as the final check shows.
  EXPECT_EQ(geometry->popZoomInfo(), (KPZoomInfoRecord{1, {0, 0}}));
  EXPECT_FALSE(geometry->hasPendingEvents());
  geometry->pushZoomInfo({2, {10, 20}});
  geometry->pushZoomInfo({3, {-5, 0}});
  EXPECT_TRUE(geometry->hasPendingEvents());
  EXPECT_EQ(geometry->popZoomInfo(), (KPZoomInfoRecord{2, {10, 20}}));
  EXPECT_EQ(geometry->popZoomInfo(), (KPZoomInfoRecord{3, {-5, 0}}));
  EXPECT_FALSE(geometry->hasPendingEvents());
  EXPECT_EQ(geometry->popZoomInfo(), (KPZoomInfoRecord{3, {-5, 0}}));
}

TEST_F(KPDataUIInterfaceTest, FitRectangleChoosesTheAxisInsideTheMarginsAndFillsTheView) {
  // Area inside the margins: 390 x 226, aspect 1.73. Only the choice of the
  // filling axis uses it: a 1.6 canvas fills the height and overflows the width.
  struct Case {
    plat::Size canvas;
    plat::Rect expected;
  };
  // Aspect 2 is above 1.73, so the width fills: 400 x 200 at y = (400 - 200) / 2 = 100. Aspect 0.5
  // fills the height: 200 x 400 at x = 100. Aspect 1.6 also fills the height: 640 wide at x = (400
  // - 640) / 2 = -120.
  for (const Case& c : {Case{{200, 100}, {0, 100, 400, 200}}, Case{{100, 200}, {100, 0, 200, 400}},
                        Case{{160, 100}, {-120, 0, 640, 400}}}) {
    // Drops the previous case's layer, so the canvas takes its size from the new layer alone.
    oZAppData::releaseSharedInstance();
    const auto geometry = makeCanvas(c.canvas.width, c.canvas.height);
    EXPECT_EQ(geometry->getImageRect(), c.expected) << c.canvas.width << " x " << c.canvas.height;
  }
}

TEST_F(KPDataUIInterfaceTest, ZoomMovesTheOnScreenRectangleAndMarginsClipTheVisibleOne) {
  const auto geometry = makeCanvas(200, 100);
  geometry->setZoomInfo({2, {10, -20}});
  // The fitted rectangle (0, 100, 400, 200) doubles around its centre (200, 200) and then shifts:
  // x = 200 - 400 + 10 = -190, y = 200 - 200 - 20 = -20.
  EXPECT_EQ(geometry->getImageRectOnScreen(), (plat::Rect{-190, -20, 800, 400}));
  // The zoomed image covers the whole area inside the margins, so that area remains: 400 - 5 - 5 =
  // 390 wide and 400 - 69 - 105 = 226 high. At scale 0.5 below, the image fits inside it and is
  // not clipped.
  EXPECT_EQ(geometry->getImageRectOnScreenVisible(), (plat::Rect{5, 69, 390, 226}));
  geometry->setZoomInfo({0.5, {0, 0}});
  EXPECT_EQ(geometry->getImageRectOnScreenVisible(), (plat::Rect{100, 150, 200, 100}));
}

TEST_F(KPDataUIInterfaceTest, UnsizedCanvasGivesZeroRectangles) {
  const auto geometry = KPDataUIInterface::create();
  geometry->setImageViewBoundsReader([] { return plat::Rect{0, 0, 400, 400}; });
  EXPECT_EQ(geometry->getImageRect(), plat::Rect{});  // no layer
  oZAppData::releaseSharedInstance();
  const auto sized = makeCanvas(200, 100);
  // Empty view bounds must give a zero rectangle even with a sized canvas, just as a missing layer
  // does above.
  sized->setImageViewBoundsReader([] { return plat::Rect{}; });
  EXPECT_EQ(sized->getImageRect(), plat::Rect{});
}

TEST_F(KPDataUIInterfaceTest, BlendInfoConversionsRoundTripAndCountOffsetsFromTheBottomRight) {
  const auto geometry = makeCanvas(200, 100);  // on screen: (0, 100, 400, 200)
  oZBlendInfo quarter = oZBlendInfoMakeDefault();
  quarter.scale = {0.5, 0.5};
  // Half the scale gives a 200 x 100 placement. With zero offset it sits in the bottom-right
  // corner of the image, from (200, 200) to (400, 300).
  expectNear(geometry->convertBlendInfoPointToViewPointForBlendInfo({0, 0}, quarter), {200, 200});
  expectNear(geometry->convertBlendInfoPointToViewPointForBlendInfo({1, 1}, quarter), {400, 300});

  oZBlendInfo placed = quarter;
  placed.offset = {0.1, 0.2};
  for (float angle : {0.0f, 0.7f, -2.5f, 3.1f}) {
    placed.angle = angle;
    // The points need not lie inside the placement: (17, 250) is left of it when unrotated, and
    // the conversion must still invert.
    for (plat::Point p : {plat::Point{17, 250}, plat::Point{390, 110}}) {
      const plat::Point inside = geometry->convertViewPointToBlendInfoPointForBlendInfo(p, placed);
      expectNear(geometry->convertBlendInfoPointToViewPointForBlendInfo(inside, placed), p);
    }
  }
  // Turning clockwise moves the placement's top-left corner right of its
  // unturned place.
  placed = quarter;
  placed.angle = std::numbers::pi_v<float> / 2;
  // The placement's centre is (300, 250) and its top-left corner lies at (-100, -50) from it. A
  // clockwise quarter turn with y pointing down maps that to (50, -100), hence (350, 150). The
  // rotation has to work in view units, since the placement is not square.
  expectNear(geometry->convertBlendInfoPointToViewPointForBlendInfo({0, 0}, placed), {350, 150});
}

TEST_F(KPDataUIInterfaceTest, LayerConversionsUseTheLayerPlacementOrTheWholeCanvasInLayerView) {
  const auto geometry = makeCanvas(200, 100);
  const auto appData = oZAppData::getAppData();
  oZBlendInfo quarter = oZBlendInfoMakeDefault();
  quarter.scale = {0.5, 0.5};
  appData->getLayerStack()->setBlendInfoOfLayerAtIndex(quarter, 0);

  expectNear(*geometry->convertLayerPointToViewPointForLayer({0, 0}, 0), {200, 200});
  // Base points are relative to the placement of layer 0, not to the canvas: (300, 250) is the
  // centre of that placement but would be (0.75, 0.75) on the canvas.
  expectNear(*geometry->convertViewPointToBasePoint({300, 250}), {0.5, 0.5});
  expectNear(*geometry->convertViewPointToCurrentLayerPoint({300, 250}), {0.5, 0.5});
  appData->setViewOnlyLayer(true);
  // In layer view the placement is ignored, so the layer's origin falls on the corner of the whole
  // image, (0, 100).
  expectNear(*geometry->convertCurrentLayerPointToViewPoint({0, 0}), {0, 100});

  // Having no current layer is an ordinary state: the conversions return nothing and, unlike a
  // request for a missing layer, leave no record.
  appData->getLayerStack()->setCurrentLayerIndex(-1);
  EXPECT_FALSE(geometry->convertViewPointToCurrentLayerPoint({0, 0}));
  EXPECT_FALSE(geometry->convertCurrentLayerPointToViewPoint({0, 0}));
  EXPECT_FALSE(std::filesystem::exists(resendFile()));
}

TEST_F(KPDataUIInterfaceTest, MissingLayerLeavesARecordThatTheNextStartReports) {
  auto geometry = makeCanvas(200, 100);
  oZAppData::getAppData()->setCurrentMaskToolIndex(3);
  // The stack holds one layer, so index 5 does not exist. The call returns nothing, logs an event
  // at once and writes the record, which keeps the requested index 5 and the mask tool index 3 as
  // strings.
  EXPECT_FALSE(geometry->convertLayerPointToViewPointForLayer({0, 0}, 5));
  const auto record = plat::PropertyList::read(resendFile());
  ASSERT_TRUE(record && record->isDictionary());
  EXPECT_EQ((*record)["N"].asString(), "1");
  EXPECT_EQ((*record)["I"].asString(), "5");
  EXPECT_EQ((*record)["T"].asString(), "3");
  EXPECT_NE(analyticsLog().find("\"no_layer_found_1\""), std::string::npos);

  // Creating another geometry plays the part of the next start: it reads the record, reports it
  // and removes the file. The closing quote in the search keeps the earlier no_layer_found_1 event
  // from matching.
  geometry = KPDataUIInterface::create();
  EXPECT_FALSE(std::filesystem::exists(resendFile()));
  EXPECT_NE(analyticsLog().find("\"no_layer_found\""), std::string::npos);
}

TEST_F(KPDataUIInterfaceTest, UnreadableRecordIsRemovedWithoutAReport) {
  std::filesystem::create_directories(resendFile().parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // create() reads it. The directory is made first because a stream does not create one.
  std::ofstream(resendFile()) << "not a property list";
  KPDataUIInterface::create();
  EXPECT_FALSE(std::filesystem::exists(resendFile()));
  // Searched without quotes, so both event names would be caught.
  EXPECT_EQ(analyticsLog().find("no_layer_found"), std::string::npos);
}

TEST_F(KPDataUIInterfaceTest, ProjectorsReadTheEditorStateAndTheCanvasMargins) {
  const auto appData = oZAppData::getAppData();
  const auto geometry = KPDataUIInterface::create();
  // The environment passes reads and writes on to the app data: the selection set there is
  // returned here, and the flag set here shows up there. Its margins come from the geometry
  // created just above.
  const auto environment = KPFilterProjectorEnvironment::current();
  auto selection = KPMetalImage::createWithSize({8, 8});
  appData->setSelectionTarget(selection);
  EXPECT_EQ(environment->selectionTarget(), selection);
  environment->setDoNotShowSelection(true);
  EXPECT_TRUE(appData->doNotShowSelection());
  EXPECT_EQ(environment->canvasMargins(), geometry->margins());
}

}  // namespace
