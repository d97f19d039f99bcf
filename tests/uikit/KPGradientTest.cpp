/*
 * Checks the gradient model: where a new stop is inserted, which stops are shared or copied, how a
 * row of pixels is rendered, and how the keyed archive is written and read. Small helpers build
 * gradients, render them to bytes and decode archives. ForeignGradient and ForeignPoint write
 * archives under the real class names but with contents the test chooses, so the decoder meets
 * absent, mistyped and non-finite data. Log lines are captured where a refusal must be reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "support/ArchiveKeys.h"
#include "uikit/KPGradient.h"

using plat::Value;
using plat::graphics::Color;

namespace {

std::shared_ptr<KPGradientPoint> stop(float position, Color color = Color::black()) {
  return KPGradientPoint::initWithPositionColor(position, color);
}

std::shared_ptr<KPGradient> gradientOf(const KPGradient::Points& points) {
  auto gradient = std::make_shared<KPGradient>();
  // The list is stored in the order given, without sorting, so a test that wants ascending stops
  // has to pass them that way.
  gradient->setPoints(points);
  return gradient;
}

std::vector<float> positionsOf(const KPGradient& gradient) {
  std::vector<float> positions;
  for (const auto& point : gradient.points()) positions.push_back(point->position());
  return positions;
}

std::vector<uint8_t> rendered(const KPGradient& gradient, int width = 256) {
  oZImage image(width, 1);
  gradient.createGradientImageWithImage(image);
  const uint8_t* p = image.pixelArray();
  // Two pointers in braces select the vector's range constructor, so the pixels are copied out
  // before the local image is destroyed. A row of 256 pixels gives 1024 bytes.
  return {p, p + static_cast<size_t>(width) * 4};
}

std::shared_ptr<KPGradient> decode(const plat::Value::Data& archive) {
  // Registration comes before unarchiving so that the stored class name can be resolved to a
  // class. decode() runs several times in one process, so registering again has to be harmless.
  KPGradient::registerArchiveClass();
  plat::KeyedUnarchiver::Options options;
  // The allowed classes come from KPGradient itself, so these tests decode under the list the
  // class publishes.
  options.allowedClasses = KPGradient::allowedArchiveClasses();
  return plat::KeyedUnarchiver::unarchiveObjectOfType<KPGradient>(archive, options);
}

// Archives written elsewhere: the gradient's key holding something else, or a
// stop with chosen numbers.
class ForeignGradient : public plat::Archivable {
 public:
  explicit ForeignGradient(std::function<void(plat::KeyedArchiver&)> write) : write_(std::move(write)) {}
  // Answering with the gradient's own class name makes the decoder build a KPGradient from
  // whatever write_ stored.
  std::string className() const override { return KPGradient::kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override { write_(coder); }

 private:
  std::function<void(plat::KeyedArchiver&)> write_;
};

class ForeignPoint : public plat::Archivable {
 public:
  explicit ForeignPoint(std::vector<std::pair<std::string, float>> keys) : keys_(std::move(keys)) {}
  std::string className() const override { return KPGradientPoint::kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override {
    // Keys left out of the list are absent from the archive rather than stored as zero, which lets
    // a test look at the decoder's defaults.
    for (const auto& [key, value] : keys_) coder.encodeValue(key, Value(value));
  }

 private:
  std::vector<std::pair<std::string, float>> keys_;
};

}  // namespace

TEST(KPGradientTest, AddingAStopPutsItBeforeTheFirstGreaterPosition) {
  // The second number is the index expected after insertion into 0, 0.5, 1. An equal position does
  // not count as greater, so 0.5 lands behind the existing 0.5 at index 2. 2.0 finds nothing
  // greater and goes to the end.
  const std::vector<std::pair<float, size_t>> cases{{0.5f, 2}, {-0.1f, 0}, {0.25f, 1}, {2.0f, 3}, {0.0f, 1}};
  for (const auto& [position, index] : cases) {
    auto gradient = gradientOf({stop(0), stop(0.5f), stop(1)});
    const auto added = stop(position);
    gradient->addWithPoint(added);
    ASSERT_EQ(gradient->points().size(), 4u);
    // This compares pointers: the list must hold the very stop that was passed in, not a copy.
    EXPECT_EQ(gradient->points()[index], added) << position;
  }
}

TEST(KPGradientTest, TheListSharesItsStopsWhileCopiesAreDeepAndKeepTheOrder) {
  const auto middle = stop(0.7f, {0, 1, 0, 1});
  auto gradient = gradientOf({stop(0), middle, stop(0.2f), stop(1)});
  EXPECT_EQ(positionsOf(*gradient), (std::vector<float>{0, 0.7f, 0.2f, 1})) << "stored as given";

  // Changing the caller's stop shows through the gradient, because both hold the same object. The
  // copy made below has stops of its own, so editing those must leave this one at 0.4.
  middle->setPosition(0.4f);
  EXPECT_EQ(gradient->points()[1]->position(), 0.4f);

  const auto copy = gradient->copy();
  EXPECT_EQ(positionsOf(*copy), positionsOf(*gradient));
  for (size_t i = 0; i < copy->points().size(); ++i) EXPECT_NE(copy->points()[i], gradient->points()[i]);
  copy->points()[1]->setPosition(0.9f);
  copy->points()[1]->setColor(Color::white());
  EXPECT_EQ(middle->position(), 0.4f);
  EXPECT_EQ(middle->color(), (Color{0, 1, 0, 1}));
}

TEST(KPGradientTest, RendersItsEndsAtTheEdgesAndItsInnerStopsAtTheirPositions) {
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  const auto pixelAt = [](const std::vector<uint8_t>& pixels, size_t x) {
    return std::vector<uint8_t>(pixels.begin() + x * 4, pixels.begin() + x * 4 + 4);
  };
  const auto threeStops = rendered(*gradientOf({stop(0, red), stop(0.5f, green), stop(1, blue)}));
  // At x = 128 the row is at its middle stop, so the pixel must be pure green, with no trace of
  // red or blue.
  EXPECT_EQ(pixelAt(threeStops, 128), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(threeStops, 255), (std::vector<uint8_t>{0, 0, 255, 255}));
  // The first and last stops are drawn at the edges whatever their positions say, so 0.2 and 0.8
  // give the same bytes as 0 and 1. The inner stop's 0.5 is used as it stands.
  EXPECT_EQ(rendered(*gradientOf({stop(0.2f, red), stop(0.5f, green), stop(0.8f, blue)})), threeStops)
      << "the end stops' positions place nothing";

  // A gradient without stops leaves the whole row at zero, alpha included.
  EXPECT_EQ(rendered(KPGradient()), std::vector<uint8_t>(256 * 4, 0));
  // A single stop covers the full width, whatever its position. Alpha may be one step below 255.
  const auto single = rendered(*gradientOf({stop(0.3f, Color{0, 0, 0, 1})}));
  for (size_t x = 0; x < 256; ++x) {
    ASSERT_EQ(pixelAt(single, x)[0], 0) << x;
    ASSERT_GE(pixelAt(single, x)[3], 254) << x;
  }
}

TEST(KPGradientTest, RoundTripsThroughTheKeyedArchiveWithItsKeys) {
  auto original = gradientOf({stop(0, {0.1, 0.2, 0.3, 1}), stop(0.35f, {1, 0.5, 0.25, 0.75}), stop(1)});
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(*original);
  ASSERT_TRUE(archive);
  const auto decoded = decode(*archive);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->points().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& want = original->points()[i];
    const auto& got = decoded->points()[i];
    EXPECT_EQ(got->position(), want->position()) << i;
    // Colour channels are compared as floats because the archive stores them in single precision:
    // the double 0.1 does not survive that exactly. Positions are floats already and must match
    // exactly.
    EXPECT_EQ(static_cast<float>(got->color().red), static_cast<float>(want->color().red)) << i;
    EXPECT_EQ(static_cast<float>(got->color().green), static_cast<float>(want->color().green)) << i;
    EXPECT_EQ(static_cast<float>(got->color().blue), static_cast<float>(want->color().blue)) << i;
    EXPECT_EQ(static_cast<float>(got->color().alpha), static_cast<float>(want->color().alpha)) << i;
  }

  const auto pointArchive = plat::KeyedArchiver::archivedDataWithRootObject(*original->points()[1]);
  ASSERT_TRUE(pointArchive);
  // The values 1, 0.5, 0.25 and 0.75 are exact in binary, so the stored numbers can be compared
  // without tolerance.
  const documenttest::ArchivedKeys expected{{"gradientPointPosition", Value(0.35f)},
                                            {"gradientPointColorR", Value(1.0f)},
                                            {"gradientPointColorG", Value(0.5f)},
                                            {"gradientPointColorB", Value(0.25f)},
                                            {"gradientPointColorA", Value(0.75f)}};
  EXPECT_EQ(documenttest::archivedRootKeys(*pointArchive), expected);
  const auto keys = documenttest::archivedRootKeys(*archive);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].first, "gradientPositions");
}

TEST(KPGradientTest, ArchivesWithoutAListOfFiniteStopsDecodeEmpty) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto pointWith = [](std::vector<std::pair<std::string, float>> keys) {
    return std::make_shared<ForeignPoint>(std::move(keys));
  };
  struct Case {
    std::string name;
    std::function<void(plat::KeyedArchiver&)> write;
    bool logs;
  };
  const std::vector<Case> cases{
      {"no key", [](plat::KeyedArchiver&) {}, false},
      {"a string", [](plat::KeyedArchiver& c) { c.encodeValue("gradientPositions", Value("0.5")); }, false},
      {"numbers",
       [](plat::KeyedArchiver& c) {
         c.encodeValue("gradientPositions", Value::array({Value(0.0f), Value(1.0f)}));
       },
       false},
      {"a position not a number",
       [&](plat::KeyedArchiver& c) {
         // The first stop is valid, yet the decoded list must be empty: one position that is not a
         // number discards the whole list, not just its own stop.
         c.encodeObjectArray("gradientPositions", std::vector{pointWith({{"gradientPointPosition", 0.0f}}),
                                                              pointWith({{"gradientPointPosition", nan}})});
       },
       true},
      {"an infinite colour",
       [&](plat::KeyedArchiver& c) {
         // The stop's other keys are absent, which alone is acceptable, so the infinite green is
         // the reason for the refusal.
         c.encodeObjectArray("gradientPositions", std::vector{pointWith({{"gradientPointColorG", inf}})});
       },
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
    const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(ForeignGradient(c.write));
    ASSERT_TRUE(archive) << c.name;
    const auto decoded = decode(*archive);
    plat::setLogSink({});
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_TRUE(decoded->points().empty()) << c.name;
    // Absent or mistyped lists decode to an empty gradient silently; non-finite numbers also leave
    // a log line.
    EXPECT_EQ(!lines.empty(), c.logs) << c.name;
  }
}

TEST(KPGradientTest, AStopArchivedWithoutItsKeysIsTransparentBlackAtZero) {
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(ForeignGradient([](auto& c) {
    c.encodeObjectArray(
        "gradientPositions",
        std::vector{std::make_shared<ForeignPoint>(std::vector<std::pair<std::string, float>>{})});
  }));
  ASSERT_TRUE(archive);
  const auto decoded = decode(*archive);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->points().size(), 1u);
  // Absent keys read as 0, alpha included, so the stop is kept at position 0 and is transparent
  // rather than opaque black.
  EXPECT_EQ(decoded->points()[0]->position(), 0.0f);
  EXPECT_EQ(decoded->points()[0]->color(), Color::clear());
}

TEST(KPGradientTest, MissingStopsAreRefusedWithALogLine) {
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  // The null entry is dropped and its neighbours are kept. It accounts for one log line and the
  // addWithPoint() call below for the other.
  auto gradient = gradientOf({stop(0), nullptr, stop(1)});
  gradient->addWithPoint(nullptr);
  plat::setLogSink({});
  EXPECT_EQ(positionsOf(*gradient), (std::vector<float>{0, 1}));
  EXPECT_EQ(lines.size(), 2u);
}
