// The extraction pipeline end to end: a loose contour around a two-colour
// object, an even prior, and the object's two-level mask out.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "extraction/KPObjectExtractor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/TempDir.h"

namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 180;
constexpr double kCx = 110;
constexpr double kCy = 90;

// An ellipse of one colour on another, both with a little noise; alpha 128.
std::shared_ptr<oZImage> twoColourObject() {
  std::mt19937 random(4);
  auto image = std::make_shared<oZImage>(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = std::pow((x - kCx) / 55, 2) + std::pow((y - kCy) / 40, 2) <= 1;
      uint8_t* p = image->getPixelY(x, y);
      const int noise = int(random() % 9) - 4;
      p[0] = uint8_t((inside ? 210 : 40) + noise);
      p[1] = uint8_t((inside ? 120 : 95) + noise);
      p[2] = uint8_t((inside ? 60 : 170) + noise);
      p[3] = 128;
    }
  }
  return image;
}

bool inObject(int x, int y) {
  return std::pow((x - kCx) / 55, 2) + std::pow((y - kCy) / 40, 2) <= 1;
}

// A closed contour 8 pixels outside the ellipse, one point per pixel step.
std::vector<plat::Point> looseContour() {
  std::vector<plat::Point> contour;
  for (int i = 0; i < 720; ++i) {
    const double t = i * 2 * std::numbers::pi / 720;
    contour.push_back({std::round(kCx + 63 * std::cos(t)), std::round(kCy + 48 * std::sin(t))});
  }
  return contour;
}

TEST(ObjectExtractorTest, ALooseContourGivesTheObjectsMask) {
  auto image = twoColourObject();
  oZImage8Bit mask(image->size());
  KPObjectExtractor extractor(6);
  ASSERT_TRUE(extractor.extractObjectFromInsideContourOutput(image, looseContour(), mask));
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t expected = inObject(x, y) ? 255 : 0;
      const uint8_t value = mask.getPixelY(x, y);
      ASSERT_TRUE(value == 0 || value == 255);
      ASSERT_EQ(image->getPixelY(x, y)[3], value);
      wrong += value != expected;
    }
  }
  // At most a few pixels of the object's edge may differ.
  EXPECT_LT(wrong, 40);
  EXPECT_EQ(mask.getPixelY(int(kCx), int(kCy)), 255);
  EXPECT_EQ(mask.getPixelY(2, 2), 0);
  EXPECT_EQ(mask.getPixelY(kWidth - 3, kHeight - 3), 0);
}

TEST(ObjectExtractorTest, WithoutSeedsEveryPixelIsBackground) {
  // A contour that does not close leaves no inner fringe: no foreground seeds.
  auto image = twoColourObject();
  std::vector<plat::Point> arc = looseContour();
  arc.resize(200);
  oZImage8Bit mask(image->size());
  KPObjectExtractor extractor(6);
  ASSERT_TRUE(extractor.extractObjectFromInsideContourOutput(image, arc, mask));
  for (int i = 0; i < kWidth * kHeight; ++i) ASSERT_EQ(mask.pixelBuffer()[i], 0);
  oZImage8Bit wrongSize(plat::Size{10, 10});
  EXPECT_FALSE(extractor.extractObjectFromInsideContourOutput(image, looseContour(), wrongSize));
}

TEST(ObjectExtractorTest, StrokeColoursAndTheTintedStrokeImage) {
  struct Case {
    double size;
    double red, green, blue;
  };
  for (const Case& c : {Case{6.9, 0, 0, 1}, Case{7, 0, 1, 0}, Case{15.9, 0, 1, 0}, Case{16, 1, 0, 0}}) {
    const plat::graphics::Color colour = KPObjectExtractor::getColorForStrokeSize(c.size);
    EXPECT_EQ(colour.red, c.red) << c.size;
    EXPECT_EQ(colour.green, c.green) << c.size;
    EXPECT_EQ(colour.blue, c.blue) << c.size;
  }
  auto image = twoColourObject();
  oZImage8Bit mask(image->size());
  KPObjectExtractor extractor(6);
  ASSERT_TRUE(extractor.extractObjectFromInsideContourOutput(image, looseContour(), mask));

  // Saved into a library of its own.
  testsupport::TempDir folder;
  plat::Paths::setDataDirectory(folder.path());
  std::filesystem::create_directories(folder.path() / "library");
  auto library = plat::photos::PhotoLibrary::fromManifest(plat::Json::parse(R"({"assets": []})").value(),
                                                          folder.path() / "library");
  plat::photos::PhotoLibrary::setShared(library);
  auto saved = std::make_shared<std::promise<void>>();
  plat::setLogSink([saved](plat::LogLevel, std::string_view line) {
    if (line == "Saved") saved->set_value();
  });
  extractor.saveStrokeImage();
  const bool reported = saved->get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  plat::setLogSink({});
  EXPECT_TRUE(reported);
  EXPECT_EQ(library->fetchAssets().count(), 1u);
  plat::photos::PhotoLibrary::setShared(nullptr);
  plat::Paths::setDataDirectory({});

  const oZImage& tinted = extractor.testImage();
  // Inside the loop the seed image's red channel is set: red kept, the rest halved.
  const uint8_t* centre = image->getPixelY(int(kCx), int(kCy));
  const uint8_t* tintedCentre = tinted.getPixelY(int(kCx), int(kCy));
  EXPECT_EQ(tintedCentre[0], centre[0]);
  EXPECT_EQ(tintedCentre[1], centre[1] / 2);
  EXPECT_EQ(tintedCentre[2], centre[2] / 2);
}

}  // namespace
