// "Lights" from end to end on the classic editor's Tools page: LL03 picked,
// placed, pinched and turned, applied as one undo step whose pixels are the
// CPU reference's; the view's scale limits and its tap; the panel's "Alpha"
// box; the pack's download states with the pack folder taken away (fake
// server, server error, offline). Screenshots along the way.

#include <cmath>
#include <future>

#include "classic/LayerPanelFixture.h"
#include "colortools/ColourToolFixture.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "effects/light/KPLightOverlayFilter.h"
#include "effects/light/KPLightOverlaySettings.h"
#include "effects/light/KPLightOverlayTools.h"
#include "effects/light/KPLightOverlayView.h"
#include "effects/light/KPLightTextureResources.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "platform/foundation/Reachability.h"
#include "platform/media/ResourceRequest.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "support/FakeHttpServer.h"
#include "support/SourceTree.h"
#include "support/ZipFixtures.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZInfoView.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

// The photo layer's size. LightReference::apply divides by it, so the reference holds only for a
// layer of exactly this size.
constexpr int kLayerWidth = 32;
constexpr int kLayerHeight = 24;

// The first eight columns are clear and the rest opaque, so the light is checked both on and
// beside the photo. At the far corner (31, 23) the colours are 232, 237 and 27, so no cast to
// uint8_t wraps; a larger layer would need smaller factors.
Rgba photoPixel(int x, int y) {
  return {uint8_t(15 + 7 * x), uint8_t(30 + 9 * y), uint8_t(220 - 4 * x - 3 * y), uint8_t(x < 8 ? 0 : 255)};
}

// The current action counts as one more on top of the undo list, so a difference of one between
// two calls means one new step.
size_t undoSteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

// The light pass written out plainly: where layer pixel (x, y) falls in the
// light texture, the texture sampled bilinearly, and the light screened on.
struct LightReference {
  // Row by row, width * height pixels. Fill all three fields from the same texture before calling
  // sample, because its clamp needs a width and height of at least 1.
  std::vector<Rgba> texture;
  int width = 0, height = 0;
  KPLightOverlayVSUniforms vertex{};
  KPLightOverlayFSUniforms fragment{};

  // Texel centres lie at half steps, so subtracting 0.5 puts them on whole numbers. With a width
  // of 768, u = 0.5 gives fx = 383.5, which mixes texels 383 and 384 half and half.
  std::array<float, 3> sample(float u, float v) const {
    const float fx = u * float(width) - 0.5f, fy = v * float(height) - 0.5f;
    // Floor rather than a plain cast: at u = 0, fx is -0.5, floor gives -1 and a weight of 0.5,
    // while a cast would give 0 and a negative weight.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    const auto at = [&](int x, int y, int c) {
      // Neighbours outside the texture repeat its border texel, so x = -1 reads column 0.
      x = std::clamp(x, 0, width - 1);
      y = std::clamp(y, 0, height - 1);
      return float(texture[size_t(y * width + x)][size_t(c)]) / 255.0f;
    };
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c)
      out[size_t(c)] = (at(x0, y0, c) * (1 - ax) + at(x0 + 1, y0, c) * ax) * (1 - ay) +
                       (at(x0, y0 + 1, c) * (1 - ax) + at(x0 + 1, y0 + 1, c) * ax) * ay;
    return out;
  }

  // Maps the pixel back into the texture by undoing offset, turn and scale, then screens the light
  // it finds over p. Nothing here knows where the layer lies on the canvas; everything is in
  // fractions of the layer.
  Rgba apply(const Rgba& p, int x, int y) const {
    const float b = float(kLayerWidth) / float(kLayerHeight);
    // Pixel centres, as a rasteriser samples them: column 0 of 32 lies at 0.5 / 32 = 0.015625.
    const float tx = (float(x) + 0.5f) / kLayerWidth, ty = (float(y) + 0.5f) / kLayerHeight;
    // Multiplying x by the width-to-height ratio (32 / 24 = 1.333) puts both axes in units of the
    // layer's height. Without it the turn below would shear the light.
    const float sx = (tx - vertex.offset[0]) * b, sy = ty - vertex.offset[1];
    const float c = std::cos(vertex.angle), s = std::sin(vertex.angle);
    // Division by b returns x to a fraction of the width after the turn. A pixel lying exactly at
    // the offset has sx = sy = 0 and so reads the texture's centre, (0.5, 0.5).
    const float u = 0.5f + (c * sx + s * sy) / b * vertex.aspect[0] * vertex.invScale;
    const float v = 0.5f + (-s * sx + c * sy) * vertex.aspect[1] * vertex.invScale;
    std::array<float, 3> light{};
    // Beyond the texture's edges the light stays black, which leaves the pixel as it was; the
    // clamping in sample matters only within half a texel of the border.
    if (u >= 0 && u <= 1 && v >= 0 && v <= 1) light = sample(u, v);
    const float pa = p[3] / 255.0f;
    float strength = 0;
    // The assignment scales the channel in place while the maximum is taken. Light (0.2, 0.5, 0.1)
    // with amount 0.8 becomes (0.16, 0.4, 0.08), with strength 0.4.
    for (auto& channel : light) strength = std::max(strength, channel *= fragment.amount);
    const float lightAlpha = strength * fragment.modifyAlpha;
    // The light fills only what the pixel leaves uncovered: a clear pixel under lightAlpha 0.4
    // gets alpha 0.4, and an opaque one stays at 1. With modifyAlpha 0 the alpha does not change.
    const float alpha = pa + (1 - pa) * lightAlpha;
    Rgba out;
    for (size_t k = 0; k < 3; ++k) {
      const float pc = p[k] / 255.0f;
      const float screened = 1 - (1 - pc) * (1 - light[k]);
      // Dividing by the strength gives the light's full colour, since the strength is already
      // carried by lightAlpha: (0.16, 0.4, 0.08) becomes (0.4, 1, 0.2). The test for zero avoids 0
      // / 0 where no light falls.
      const float lightColour = strength > 0 ? light[k] / strength : 0;
      // A mean of the two colours weighted by their share of the final alpha. An opaque pixel gets
      // the screened colour alone, a clear one the light's own colour, and a pixel that stays
      // fully clear keeps its old colour.
      const float colour = alpha > 0 ? (screened * pa + lightColour * lightAlpha * (1 - pa)) / alpha : pc;
      out[k] = uint8_t(std::lround(std::clamp(colour, 0.0f, 1.0f) * 255));
    }
    out[3] = uint8_t(std::lround(alpha * 255));
    return out;
  }
};

// Channels more than `slack` steps apart, colours weighted by their alpha
// (a nearly clear pixel's own colour says little); the bilinear weights of
// the GPU differ from the plain formula in the last bits.
int offBy(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected, int slack) {
  // A difference in size gives -1, which fails a comparison with 0 and keeps the loop from reading
  // past the shorter vector.
  if (actual.size() != expected.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // Colour times alpha runs to 255 * 255, so the slack is scaled by 255 too. For opaque pixels
    // and slack 3, a difference of 3 gives 765 and passes, while 4 gives 1020 and counts. One
    // pixel can add up to four to the result.
    for (size_t c = 0; c < 3; ++c)
      off += std::abs(actual[i][c] * actual[i][3] - expected[i][c] * expected[i][3]) > slack * 255;
    off += std::abs(int(actual[i][3]) - int(expected[i][3])) > slack;
  }
  return off;
}

}  // namespace

// Opens a two-layer session on the Tools page and drives "Lights" through its panel, its view and
// real touches. Call presentLightSession and then startLights first: panel() and view() use page()
// unchecked, and pass() finds a filter only while the tool has one set.
class LightOverlayScreenTest : public LayerPanelTest {
 protected:
  // The tools are installed before a test presents its session, because startLights looks the
  // feature up by name in the page's strip.
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPLightOverlayTools::install();
  }
  // The pack folder, server address and reachability are set through statics and a shared object,
  // so they would carry over into the next test if they were not cleared here.
  void TearDown() override {
    plat::media::ResourceRequest::setShippedPackRoot(std::nullopt);
    plat::media::ResourceRequest::setPackServerURL(std::nullopt);
    plat::Reachability::shared().setOverride(std::nullopt);
    LayerPanelTest::TearDown();
  }

  void presentLightSession() {
    presentSession(kPhone, plat::InterfaceIdiom::Phone, [] {
      addWrittenLayer(layertest::paintedImage(40, 30,
                                              [](int, int) {
                                                return Rgba{40, 90, 220, 255};
                                              }),
                      oZBlendInfoMakeDefault());
      // The photo is added after the backdrop and is the layer the tests then read as the current
      // one. Its placement is not the default, so the gestures act on a layer that does not simply
      // fill the canvas.
      addWrittenLayer(layertest::paintedImage(kLayerWidth, kLayerHeight, photoPixel),
                      classictest::placement(0.6, 0.2));
    });
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }
  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  // Searches every category for the name and reports whether the tool really runs afterwards. A
  // missing page or feature gives false, so callers should assert on the result.
  bool startLights() {
    const auto tools = page();
    if (!tools) return false;
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == "Lights") {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          return tools->isRunning();
        }
    return false;
  }
  std::shared_ptr<KPLightOverlaySettings> panel() const {
    return std::dynamic_pointer_cast<KPLightOverlaySettings>(page()->toolSettings());
  }
  std::shared_ptr<KPLightOverlayView> view() const {
    return std::dynamic_pointer_cast<KPLightOverlayView>(page()->toolView());
  }
  // Null when no filter is set or when the current one is of another kind.
  static std::shared_ptr<KPLightOverlayFilter> pass() {
    return std::dynamic_pointer_cast<KPLightOverlayFilter>(oZAppData::getAppData()->currentFilter());
  }
  // Entries count the light strips from 1 and items from 0, so pick(1, 2) means LL03, which the
  // store keeps as category 0, index 2. The item is chosen through the strip's delegate, so it
  // need not be scrolled into view.
  void pick(int64_t entry, int64_t item) {
    const auto lights = panel();
    lights->selectCategory(entry);
    // Lets the strip take up the new category before an item in it is chosen.
    settle(0.2);
    const auto strip = lights->presetCollectionView();
    strip->delegate()->collectionViewDidSelectItemAtIndexPath(*strip,
                                                              plat::ui::IndexPath::forItemInSection(item, 0));
    settle(0.2);
  }
  // Touches are given in window coordinates. Ask again after each gesture, because the circle
  // moves with the light.
  plat::Point circleInWindow() const { return view()->convertPointToView(view()->circleCenter(), nullptr); }
  // Runs the main loop until the pass's pack check has answered.
  bool packCheckDone() {
    return runUntil([] { return pass() && !pass()->resources()->checkPending(); });
  }
  // Acts out a program installed without the "light_textures" pack.
  void removePackFolder() { plat::media::ResourceRequest::setShippedPackRoot(emptyPacks_.path()); }

  // A member, so the folder outlives the path handed out by removePackFolder; TearDown drops that
  // path before the folder goes.
  testsupport::TempDir emptyPacks_;
};

TEST_F(LightOverlayScreenTest, LL03PlacedPinchedTurnedAndAppliedIsTheReferenceAsOneStep) {
  presentLightSession();
  ASSERT_TRUE(startLights());
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto before = testsupport::pixelsOf(layer->image());
  // Read apart from the layer's image, because undo is compared with the stored pixels further
  // down.
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  const size_t steps = undoSteps();
  ASSERT_TRUE(panel()->modifyAlphaCheckButton()) << "the layer has a mask";
  screenshot("light_overlay_amount_alpha");
  for (int64_t entry = 1; entry <= 4; ++entry) {
    panel()->selectCategory(entry);
    settle(0.3);
    EXPECT_EQ(panel()->presetCollectionView()->numberOfItemsInSection(0), entry == 2 ? 26 : 25);
    screenshot("light_overlay_strip_" + std::to_string(entry));
  }
  pick(1, 2);
  EXPECT_EQ(store()->lightOverlayCatagory(), 0);
  EXPECT_EQ(store()->lightOverlayIndex(), 2);
  EXPECT_EQ(KPLightOverlaySettings::itemLabel(1, 2), "LL03");

  // Moved right and down, enlarged and turned.
  const auto start = circleInWindow();
  // Ten small moves add up to 30 points right and 20 down.
  const int id = driver->touchDown(start);
  for (int step = 1; step <= 10; ++step) driver->touchMove(id, {start.x + 3 * step, start.y + 2 * step});
  driver->touchUp(id);
  settle(0.1);
  // The fingers part from 40 to 70, a ratio of 1.75; the lower bound of 1.2 below leaves room for
  // movement spent before the gesture is recognised.
  driver->pinch(circleInWindow(), 40, 70, 0.4);
  settle(0.3);
  screenshot("light_overlay_placement_circle");
  EXPECT_GT(store()->lightOverlayOffsetX(), 0.5f);
  EXPECT_GT(store()->lightOverlayScale(), 1.2f);
  EXPECT_NEAR(store()->lightOverlayAngle(), 0.4f, 0.1f);
  EXPECT_FALSE(view()->zoomEnabled()) << "a drag is not a tap";

  const auto filter = pass();
  ASSERT_TRUE(filter && filter->lightTexture());
  LightReference reference;
  reference.texture = testsupport::pixelsOf(filter->lightTexture());
  reference.width = int(filter->lightTexture()->size().width);
  reference.height = int(filter->lightTexture()->size().height);
  EXPECT_EQ(reference.width, 768) << "LL03 itself, not the dummy";
  // Taken while the tool still runs, so the values describe the placement about to be applied.
  // They come from the filter itself, so the reference checks the drawing arithmetic; how gestures
  // become settings is covered by the store checks above.
  reference.vertex = filter->vertexBlockFor(filter->lightTexture()->size(), {kLayerWidth, kLayerHeight});
  reference.fragment = filter->fragmentBlock();
  // The page may still be running after an accept, so it is asked again, at most 20 times so that
  // the test cannot hang. However many rounds this takes, only one undo step may result.
  for (int round = 0; round < 20 && page()->isRunning(); ++round) {
    page()->toolbarAccept();
    settle(0.1);
  }
  settle();
  ASSERT_FALSE(page()->isRunning());
  EXPECT_EQ(undoSteps(), steps + 1);
  std::vector<Rgba> want;
  for (int y = 0; y < kLayerHeight; ++y)
    for (int x = 0; x < kLayerWidth; ++x)
      want.push_back(reference.apply(before[size_t(y * kLayerWidth + x)], x, y));
  const auto applied = testsupport::pixelsOf(layer->image());
  EXPECT_EQ(offBy(applied, want, 3), 0) << "the reference's pixels";
  EXPECT_NE(offBy(applied, before, 1), 0) << "the light changed the layer";
  page()->undo();
  settle();
  EXPECT_EQ(testsupport::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedBefore)
      << "undo";
}

TEST_F(LightOverlayScreenTest, PinchesStopAtTheLimitsAndOnlyATapTogglesZoomMode) {
  presentLightSession();
  ASSERT_TRUE(startLights());
  // A 15-fold spread overshoots the upper limit, so the stored scale must equal the limit itself
  // and not merely come near it.
  driver->pinch(circleInWindow(), 20, 300);
  settle(0.2);
  EXPECT_FLOAT_EQ(store()->lightOverlayScale(), KPLightOverlayView::kMaxScale);
  // Each pinch closes 30-fold. Repeating it brings the scale down from the maximum and shows that
  // it stays at the minimum once there.
  for (int pinch = 0; pinch < 8; ++pinch) driver->pinch(circleInWindow(), 300, 10);
  settle(0.2);
  EXPECT_FLOAT_EQ(store()->lightOverlayScale(), KPLightOverlayView::kMinScale);
  struct Touch {
    int moves;
    bool toggles;
  };
  // The cases sit on both sides of the border between tap and drag: seven moves of half a point
  // still toggle, the eighth makes it a drag.
  for (const auto touch : {Touch{0, true}, Touch{7, true}, Touch{8, false}}) {
    SCOPED_TRACE(touch.moves);
    const bool before = view()->zoomEnabled();
    const plat::Point at = circleInWindow();
    const int id = driver->touchDown(at);
    for (int move = 1; move <= touch.moves; ++move) driver->touchMove(id, {at.x + move * 0.5, at.y});
    driver->touchUp(id);
    settle(0.1);
    EXPECT_EQ(view()->zoomEnabled(), touch.toggles ? !before : before);
    // Each case starts with zoom mode off, so one that toggled does not change how the next touch
    // is handled.
    if (view()->zoomEnabled()) view()->enableZoom(false);
  }
}

TEST_F(LightOverlayScreenTest, AMissingTextureDrawsNoLightAndIsReported) {
  presentLightSession();
  ASSERT_TRUE(startLights());
  const auto filter = pass();
  // Past the last bokeh field: no such file, built in or packed.
  const auto dummy = filter->loadImageForCatagoryAndIndex(3, 3 + 200);
  ASSERT_TRUE(dummy);
  // The filter answers with its small dummy and not with null, so callers still have a texture to
  // draw with.
  EXPECT_EQ(dummy->width(), KPLightOverlayFilter::kDummySide);
  EXPECT_NE(layertest::analyticsLog().find("no_light_texture"), std::string::npos);
}

TEST_F(LightOverlayScreenTest, OfflineBuiltInTexturesWorkAndThePackSaysInternetNotAvailable) {
  removePackFolder();
  plat::Reachability::shared().setOverride(false);
  presentLightSession();
  ASSERT_TRUE(startLights());
  // The load error is set by the pack check's answer, so it is read only after that has arrived.
  ASSERT_TRUE(packCheckDone());
  EXPECT_TRUE(pass()->resources()->resourcesLoadNetworkError());
  pick(4, 4);
  EXPECT_EQ(pass()->lightTexture()->size().width, 768) << "BK05 ships with the program";
  // The very next item comes from the pack and so falls back to the dummy, which puts the two
  // picks on either side of the built-in set.
  pick(4, 5);
  EXPECT_EQ(pass()->lightTexture()->size().width, KPLightOverlayFilter::kDummySide);
  ASSERT_TRUE(oZInfoView::sharedToast());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Internet not available");
  EXPECT_FALSE(oZAppCoverView::isCovered());
}

TEST_F(LightOverlayScreenTest, APackFromTheServerCoversWithLoadingAndProgressThenShows) {
  removePackFolder();
  plat::Reachability::shared().setOverride(true);
  testsupport::TempDir scratch;
  ASSERT_TRUE(testsupport::makeZip(scratch / "pack.zip", [] {
    std::vector<testsupport::ZipEntry> entries;
    std::ifstream in(testsupport::sourcePath("resources/packs/light_textures/light_leak6.jpg"),
                     std::ios::binary);
    entries.push_back({"light_leak6.jpg", {std::istreambuf_iterator<char>(in), {}}});
    return entries;
  }()));
  std::ifstream zip(scratch / "pack.zip", std::ios::binary);
  testsupport::CannedResponse answer;
  answer.body = {std::istreambuf_iterator<char>(zip), {}};
  // The small blocks let the download arrive in several parts, so there is progress to count.
  answer.blockBytes = 2048;
  std::promise<void> release;
  // A shared future can be copied into the handler and waited on by more than one request.
  auto released = release.get_future().share();
  testsupport::FakeHttpServer server;
  // Holding the answer back keeps the download pending, so the cover can be checked and
  // photographed without a race.
  server.on("GET", "/light_textures.zip", [answer, released](const testsupport::RecordedRequest&) {
    released.wait();
    return answer;
  });
  plat::media::ResourceRequest::setPackServerURL(server.url(""));
  presentLightSession();
  ASSERT_TRUE(startLights());
  // The request must be under way before the pick, so that the pick meets a running download.
  ASSERT_TRUE(server.waitForRequests(1, 30));
  // Item 5 is LL06, the one texture in the zip made above.
  pick(1, 5);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  ASSERT_TRUE(oZAppCoverView::currentCover());
  EXPECT_EQ(oZAppCoverView::currentCover()->getMessageLabel()->text(), "Loading...");
  screenshot("light_overlay_progress_cover");
  release.set_value();
  ASSERT_TRUE(runUntil([] { return pass()->resources()->resourcesAvailable(); }));
  settle(0.3);
  EXPECT_EQ(pass()->resources()->lastProgressMessage(), "100.00") << "the cover counted up to the whole";
  // The fraction becomes a percentage with two decimals and no sign.
  EXPECT_EQ(KPLightTextureResources::progressMessage(0.4567), "45.67");
  EXPECT_EQ(KPLightTextureResources::progressMessage(0.05), "5.00");
  EXPECT_EQ(pass()->lightTexture()->size().width, 768) << "LL06 from the pack";
}

TEST_F(LightOverlayScreenTest, AServerErrorShowsTheAlertAndLeavesTheLightBlank) {
  removePackFolder();
  plat::Reachability::shared().setOverride(true);
  testsupport::FakeHttpServer server;
  testsupport::CannedResponse failure;
  failure.status = 500;
  std::promise<void> release;
  auto released = release.get_future().share();
  server.on("GET", "/light_textures.zip", [failure, released](const testsupport::RecordedRequest&) {
    released.wait();
    return failure;
  });
  plat::media::ResourceRequest::setPackServerURL(server.url(""));
  presentLightSession();
  ASSERT_TRUE(startLights());
  ASSERT_TRUE(server.waitForRequests(1, 30));
  // The pick is made while the answer is held, so the cover is up when the failure arrives.
  pick(2, 7);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  release.set_value();
  ASSERT_TRUE(runUntil([] { return pass()->resources()->resourcesLoadError(); }));
  // Gives the alert time to come up before the topmost controller is asked for.
  settle(0.5);
  const auto alert = std::dynamic_pointer_cast<plat::ui::AlertController>(oZUtility::topMostController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Error Occurred");
  EXPECT_EQ(alert->actions().size(), 1u);
  EXPECT_TRUE(alert->actionWithTitle("Okay"));
  EXPECT_EQ(pass()->lightTexture()->size().width, KPLightOverlayFilter::kDummySide);
}
