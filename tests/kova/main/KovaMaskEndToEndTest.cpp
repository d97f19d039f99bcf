// The Kova interface end to end in the Kova edition: a photo starts the
// project, a second one is added, masked with the brush, given an automatic
// mask from the loopback service that is undone, exported into the folder
// library and reopened from its folder.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "document/oZBlendInfo.h"
#include "kova/main/KovaMaskFixture.h"
#include "platform/imageio/ImageSource.h"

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
  }

  // The exported picture as the two flat photos make it on the CPU: outside
  // the top layer's rectangle the blue one; inside it orange over blue by
  // the top layer's alpha. Unrotated placements only; the rectangle is
  // measured from the right and bottom edges as the compositor places it.
  struct Reference {
    oZBlendInfo place;
    std::vector<uint8_t> alpha;
    int width = 0, height = 0;

    // Nothing where the answer lies on an edge of the layer or its mask.
    std::optional<std::array<double, 3>> at(double u, double v) const {
      const double left = 1 - place.scale.width - place.offset.x;
      const double top = 1 - place.scale.height - place.offset.y;
      const double lu = (u - left) / place.scale.width, lv = (v - top) / place.scale.height;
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
    static std::array<double, 3> colour(double a) {
      return {kBlue.r + a * (kOrange.r - kBlue.r), kBlue.g + a * (kOrange.g - kBlue.g),
              kBlue.b + a * (kOrange.b - kBlue.b)};
    }
  };

  Reference referenceOfTopLayer() const {
    const auto top = layers().layerAtIndex(1);
    return {top->blendInfo(), alphaOf(top->image()), int(top->image()->size().width),
            int(top->image()->size().height)};
  }

  testsupport::FakeHttpServer server;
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

  // The transform section (move and rotate this layer), the filter section
  // (brightness) and the tool section (a feature accepted) join here.

  toggleMask();
  EXPECT_EQ(editMaskActions(), 1U);

  // Exported into the folder library: the CPU reference of the two photos
  // as placed and masked.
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
