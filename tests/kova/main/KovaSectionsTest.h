#pragma once

// The Kova main screen with its transform and filter sections over a
// two-layer document started as a user starts one: a blue picture from the
// session screen, then a picture of four coloured quarters (so that a flip
// shows) added over it, centred at 80 %. Helpers open a section, wait for
// its work, and read the session's pixel files.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "kova/main/KPFilterSection.h"
#include "kova/main/KPTransformSection.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/graphics/Image.h"
#include "support/FlatPicture.h"
#include "uikit/oZAppCoverView.h"

class KovaSectionsTest : public KovaDocumentTest {
 protected:
  void SetUp() override {
    KovaDocumentTest::SetUp();
    KPTransformSection::install();
    KPFilterSection::install();
  }

  static constexpr int kCanvasWidth = 160;
  static constexpr int kCanvasHeight = 120;

  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  static size_t steps() { return history()->undoList().size(); }
  // The newest step, which the history keeps apart from the older ones.
  static std::shared_ptr<KPAction> newestStep() { return history()->currentAction(); }
  static std::shared_ptr<KPLayer> current() { return layers().getCurrentLayer(); }

  static plat::graphics::Image quarters(int width, int height) {
    plat::graphics::Image image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool right = x >= width / 2, low = y >= height / 2;
        image.setPixelAt(
            x, y,
            {uint8_t(right ? 230 : 40), uint8_t(low ? 200 : 60), uint8_t(right && low ? 20 : 160), 255});
      }
    return image;
  }

  void startTwoLayers() {
    presentIdle();
    screen->photoBrowserLoadImageWithCropRectFixedSize(
        testsupport::flatPicture(kCanvasWidth, kCanvasHeight, {40, 90, 220, 255}), {0, 0, 1, 1},
        std::nullopt);
    finishWork();
    screen->addImageLayer(quarters(120, 90));
    finishWork();
    ASSERT_EQ(layers().numberOfLayers(), 2);
    ASSERT_EQ(layers().currentLayerIndex(), 1);
  }

  template <class Section>
  std::shared_ptr<Section> openSection(KPSectionType type) {
    type == KPSectionType::filter ? screen->toggleFilterSection() : screen->toggleTransformSection();
    finishWork();
    return std::dynamic_pointer_cast<Section>(screen->currentSection());
  }

  void closeSection(KPSectionType type) {
    type == KPSectionType::filter ? screen->toggleFilterSection() : screen->toggleTransformSection();
    finishWork();
  }

  // The bytes of every image and mask file of the session, by name.
  static std::map<std::string, std::vector<char>> pixelFiles() {
    std::map<std::string, std::vector<char>> files;
    const auto name = KPSession::getSession().getCurrentSession();
    const auto folder = name ? KPSession::getSession().folderForSession(*name) : std::nullopt;
    EXPECT_TRUE(folder);
    if (!folder) return files;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("layerImage", 0) != 0 && file.rfind("layerMask", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[file].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Pixels whose colour differs by more than a JPEG round trip does.
  static size_t differingPixels(const std::vector<testsupport::Rgba>& a,
                                const std::vector<testsupport::Rgba>& b) {
    EXPECT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      for (int c = 0; c < 4; ++c)
        if (std::abs(int(a[i][c]) - int(b[i][c])) > 24) {
          ++differing;
          break;
        }
    return differing;
  }
};
