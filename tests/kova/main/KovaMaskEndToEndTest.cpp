// The Kova interface end to end in the Kova edition: a photo starts the
// project, a second one is added, masked with the brush, given an automatic
// mask from the loopback service that is undone, moved and turned, filtered
// and edited by a feature, exported into the folder library and reopened
// from its folder.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/oZBlendInfo.h"
#include "effects/stylise/FilterReference.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "kova/main/KPFilterSection.h"
#include "kova/main/KPToolSection.h"
#include "kova/main/KPTransformSection.h"
#include "kova/main/KovaMaskFixture.h"
#include "kova/panels/KPMainBottomBar.h"
#include "kova/panels/KPToolChooserVC.h"
#include "platform/imageio/ImageSource.h"
#include "support/SwapFeature.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

}  // namespace

class KovaMaskEndToEndTest : public KovaMaskFixture {
 protected:
  void SetUp() override {
    useKovaEdition(server);
    KovaMaskFixture::SetUp();
    KPTransformSection::install();
    KPFilterSection::install();
    // The screen's own tool section, not the recording one.
    KPKovaViewController::setSectionFactory(KPSectionType::editor, nullptr);
  }

  void TearDown() override {
    for (const auto& name : registered) oZFeatureClassRegistry::unregister(name);
    swap.reset();
    swapView.reset();
    KPToolChooserVC::releaseShared();
    KovaMaskFixture::TearDown();
  }

  // The exported picture as the two flat photos make it on the CPU: outside
  // the top layer the blue one; on it the top layer's colour over blue by
  // its alpha. The layer is placed as the compositor places it: measured
  // from the right and bottom edges, turned about its centre.
  struct Reference {
    oZBlendInfo place;
    double canvasAspect = 1;
    std::array<uint8_t, 4> top{};
    std::vector<uint8_t> alpha;
    int width = 0, height = 0;

    // Nothing where the answer lies on an edge of the layer or its mask.
    std::optional<std::array<double, 3>> at(double u, double v) const {
      const double aspect = place.scale.width * canvasAspect / place.scale.height;
      const double c = std::cos(double(place.angle)), s = std::sin(double(-place.angle));
      // From the layer's centre on the canvas, in its own fractions, turned back.
      const double du = (u - (1 - place.offset.x - place.scale.width / 2)) / place.scale.width;
      const double dv = (v - (1 - place.offset.y - place.scale.height / 2)) / place.scale.height;
      const double lu = 0.5 + c * du - s / aspect * dv, lv = 0.5 + aspect * s * du + c * dv;
      const double margin = 0.04;
      if (lu < -margin || lu > 1 + margin || lv < -margin || lv > 1 + margin) return colour(0);
      if (lu < margin || lu > 1 - margin || lv < margin || lv > 1 - margin) return std::nullopt;
      const int x = int(lu * width), y = int(lv * height);
      const uint8_t a = alpha[size_t(y) * width + x];
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const int nx = std::clamp(x + dx, 0, width - 1), ny = std::clamp(y + dy, 0, height - 1);
          if (std::abs(int(alpha[size_t(ny) * width + nx]) - int(a)) > 2) return std::nullopt;
        }
      return colour(a / 255.0);
    }
    std::array<double, 3> colour(double a) const {
      return {kBlue.r + a * (top[0] - kBlue.r), kBlue.g + a * (top[1] - kBlue.g),
              kBlue.b + a * (top[2] - kBlue.b)};
    }
  };

  // The orange photo through the filter it was given, then red and blue
  // swapped by the feature accepted over it.
  Reference referenceOfTopLayer() const {
    const auto top = layers().layerAtIndex(1);
    auto colour = filteredOrange;
    std::swap(colour[0], colour[2]);
    const plat::Size canvas = layers().baseSize();
    return {top->blendInfo(),      canvas.width / canvas.height,    colour,
            alphaOf(top->image()), int(top->image()->size().width), int(top->image()->size().height)};
  }

  // The layer dragged and turned by touches in the transform section.
  void moveAndRotate() {
    screen->toggleTransformSection();
    finishWork();
    ASSERT_TRUE(std::dynamic_pointer_cast<KPTransformSection>(screen->currentSection()));
    const oZBlendInfo before = currentLayer()->blendInfo();
    const plat::Point c = currentLayerCentreOnScreen();
    driver->drag({c, {c.x - 25, c.y + 15}});
    finishWork();
    driver->rotate(currentLayerCentreOnScreen(), 70, 0.4);
    finishWork();
    const oZBlendInfo after = currentLayer()->blendInfo();
    EXPECT_GT(std::abs(after.angle), 0.1);
    EXPECT_GT(std::abs(after.offset.x - before.offset.x), 0.05);
    screen->toggleTransformSection();
    finishWork();
  }

  // Brightness raised in the filter section's first category.
  void brighten() {
    screen->toggleFilterSection();
    finishWork();
    const auto filters = std::dynamic_pointer_cast<KPFilterSection>(screen->currentSection());
    ASSERT_TRUE(filters);
    filters->selectCategory(0);
    KPActiveFilterRecord::initWithLayer(currentLayer())->setBrightness(0.2f);
    filters->filterParamsChanged();
    settle();
    filters->closeSettingsAndCommit();
    settle();
    const auto filter = KPActiveFilterRecord::initWithLayer(currentLayer());
    EXPECT_NEAR(filter->brightness(), 0.2, 1e-6);
    filteredOrange = filterref::filterPixel(*filter, filterref::lookupTable(*filter),
                                            {kOrange.r, kOrange.g, kOrange.b, 255});
    screen->toggleFilterSection();
    finishWork();
  }

  // The first Adjust tool of the chooser, standing for the swap feature,
  // started and accepted in the tool section.
  void acceptSwapFeature() {
    const auto tools = std::dynamic_pointer_cast<KPToolSection>(screen->currentSection());
    ASSERT_TRUE(tools);
    tapGridItem(*tools->homeBar()->collectionView(), 0, 0);
    const auto chooser = KPToolChooserVC::shared();
    ASSERT_TRUE(chooser);
    const auto& adjust = chooser->catagories().at(0).array;
    ASSERT_TRUE(adjust && !adjust->empty());
    const oZEditFeature record = *adjust->at(0);
    registered = testsupport::standInSwapFeature(record, swap, swapView, configureSwap, configureView);
    tapGridItem(*chooser->collectionView(), 0, 1);
    ASSERT_TRUE(KPToolSection::isRunning() && swapView);
    const size_t steps = documentHistory()->undoList().size();
    swapView->pushParams(plat::Value::dictionary());
    settle(0.1);
    tools->toolbarAccept();
    ASSERT_TRUE(runUntil([] { return !KPToolSection::isRunning(); }));
    settle();
    EXPECT_EQ(documentHistory()->undoList().size(), steps + 1);
    EXPECT_EQ(documentHistory()->currentAction()->actionName(), record.displayName());
  }

  testsupport::FakeHttpServer server;
  std::array<uint8_t, 4> filteredOrange{};
  std::vector<std::string> registered;
  std::shared_ptr<testsupport::SwapFilter> swap;
  std::shared_ptr<testsupport::RecordingToolView> swapView;
  // Held here: the stand-in's makers keep references to them.
  std::function<void(testsupport::SwapFilter&)> configureSwap;
  std::function<void(testsupport::RecordingToolView&)> configureView;
};

TEST_F(KovaMaskEndToEndTest, APhotoMaskedByBrushAndUndoneAutoMaskExportsAndReopensTheSame) {
  // A photo through the session screen starts the project; a second is added.
  openTwoPhotos();
  ASSERT_TRUE(oZAppData::getAppData()->isKovaVersion());
  const auto top = currentLayer();

  // The brush erases a band across the second photo.
  toggleMask();
  ASSERT_TRUE(section());
  erase();
  const auto brushed = alphaOf(top->image());
  EXPECT_GT(countBelow(brushed, 128), 0U);

  // The automatic mask from the loopback service, then undone.
  configureService(server);
  server.on("POST", kServicePath, testsupport::CannedResponse{200, halfMaskPng(), "image/png"});
  waitForOnlineSetting();
  plat::Reachability::shared().setOverride(true);
  section()->autoButtonTapped();
  ASSERT_TRUE(runUntil([&] { return !section()->twinkleCoverView()->superview(); }));
  EXPECT_EQ(serviceRequests(server), 1U);
  EXPECT_NE(alphaOf(top->image()), brushed);
  section()->undo();
  drainSection();
  EXPECT_LE(maxDifference(alphaOf(top->image()), brushed), 2);

  toggleMask();
  EXPECT_EQ(editMaskActions(), 1U);

  // Moved and turned, brightened, and a feature accepted over it.
  moveAndRotate();
  brighten();
  acceptSwapFeature();
  EXPECT_EQ(editMaskActions(), 1U);

  // Exported into the folder library: the CPU reference of the two photos
  // as placed, masked and filtered.
  const Reference reference = referenceOfTopLayer();
  screen->exportDialogCameraRoll(false);
  ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover(); }));
  const auto saved = filesBelow(folder_.path() / "Pictures");
  ASSERT_EQ(saved.size(), 1U);
  const auto source = plat::imageio::ImageSource::createWithFile(saved[0]);
  ASSERT_TRUE(source);
  const auto picture = source->createUprightImage();
  ASSERT_TRUE(picture);
  const int width = picture->pixelWidth(), height = picture->pixelHeight();
  int compared = 0, erasedSeen = 0;
  for (int y = 2; y < height; y += 3)
    for (int x = 2; x < width; x += 3) {
      const auto want = reference.at((x + 0.5) / width, (y + 0.5) / height);
      if (!want) continue;
      const auto got = picture->pixelAt(x, y);
      ASSERT_NEAR(got.r, (*want)[0], 8) << x << "," << y;
      ASSERT_NEAR(got.g, (*want)[1], 8) << x << "," << y;
      ASSERT_NEAR(got.b, (*want)[2], 8) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 200);
  for (uint8_t a : reference.alpha) erasedSeen += a < 8 ? 1 : 0;
  EXPECT_GT(erasedSeen, 0) << "the brushed band is part of what was compared";

  // Reopened from its folder: the same picture, one "Edit Mask" in the history.
  reopenLastSession();
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
  settle(1.0);
  EXPECT_LE(maxDifference(alphaOf(layers().layerAtIndex(1)->image()), reference.alpha), 1);
  expectCanvasShowsStack("after the reopen");
  EXPECT_EQ(editMaskActions(), 1U);
}
