// The table kinds' own functions read the entry each colour asks for: a layer
// image whose table entries all differ (a permutation per channel, each entry
// three texels wide) drawn over a bottom that sweeps every level, against the
// CPU twins of the kinds. A read one entry off, from the wrong channel or
// blended with a neighbour lands far from the expected byte. Only the kinds
// that index by whole levels are here: the colour map and the monochrome
// lookup index by a mix that falls between levels, where the filtered read
// blends two entries.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "EngineTest.h"
#include "adjust/KPAdjustSnippets.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPLayerAdjust.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/AdjustReference.h"

using namespace enginetest;

namespace {

constexpr int kTexelsPerTableEntry = 3;
constexpr int kSweepRows = 4;

// A kind given by its function in the adjustment snippets and its values.
class SnippetKind : public KPLayerAdjust {
 public:
  SnippetKind(uint64_t type, std::string function, std::array<float, 10> params)
      : type_(type), function_(std::move(function)), params_(params) {}
  uint64_t type() const override { return type_; }
  std::string getAdjustFunctionName() const override { return function_; }
  std::string getAdjustFunctionDefinition() const override {
    return KPAdjustSnippets::definitionNamed(function_);
  }
  void fillParamsIntoStartIndex(float* params, int start) const override {
    for (size_t i = 0; i < params_.size(); ++i) params[size_t(start) + i] = params_[i];
  }
  void fillParamsInto(const std::shared_ptr<KPMetalImage>&) override {}

 private:
  uint64_t type_;
  std::string function_;
  std::array<float, 10> params_;
};

// Entry j of each channel: distinct for every j, far from j's neighbours'.
std::array<uint8_t, 4> permutedEntry(int j) {
  return {uint8_t((j * 97 + 13) % 256), uint8_t((j * 61 + 200) % 256), uint8_t((j * 173 + 5) % 256), 255};
}

// Every channel sweeps all levels along x, in a different order per row.
Rgba levelSweepPixel(int x, int y) {
  switch (y) {
    case 0:
      return {uint8_t(x), uint8_t((x * 7 + 85) % 256), uint8_t(255 - x), 255};
    case 1:
      return {uint8_t(x), uint8_t(x), uint8_t(x), 255};
    case 2:
      return {uint8_t((x * 3) % 256), uint8_t(x), uint8_t((x * 5 + 11) % 256), 255};
    default:
      return {uint8_t(255 - x), uint8_t((x * 11) % 256), uint8_t(x / 2 + 64), 255};
  }
}

class AdjustTableReadTest : public EngineTest {};

}  // namespace

TEST_F(AdjustTableReadTest, EveryLevelReadsItsOwnEntry) {
  const struct {
    uint64_t type;
    const char* function;
    std::array<float, 10> params;
    int entries;
    int tolerance;  // float work after the read: the luma swap, the hue rotation
  } cases[] = {
      {4, "adjustPixelCurve", {}, 256, 0},      {5, "adjustPixelLevels", {}, 256, 0},
      {6, "adjustPixelBalance", {}, 256, 1},    {8, "adjustPixelLookup", {0, 0, 0}, 256, 0},
      {17, "adjustPixelSelective", {}, 512, 2},
  };
  const auto bottom = makeImage(256, kSweepRows, levelSweepPixel);
  const auto bottomBytes = pixels(bottom);
  const auto mask = makeFilled(4, 4, {255, 255, 255, 255});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    adjustref::Adjustment twin{c.function, c.params, {}};
    for (int j = 0; j < c.entries; ++j) twin.table.push_back(permutedEntry(j));
    const auto layerImage = makeImage(c.entries * kTexelsPerTableEntry, kSweepRows, [&](int x, int) {
      const auto e = permutedEntry(x / kTexelsPerTableEntry);
      return Rgba{e[0], e[1], e[2], e[3]};
    });
    const auto target = makeImage(256, kSweepRows, [&](int x, int y) { return at(bottomBytes, 256, x, y); });
    KPBlendProjector projector(context_);
    auto commandBuffer = context_->newCommandBuffer();
    projector
        .projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            layerImage, target, oZBlendInfoMakeDefault(),
            std::make_shared<SnippetKind>(c.type, c.function, c.params), mask, false, 1.0f, {0.5, 0.5},
            {1, 1}, KPBlendProjector::kFullTargetCorners, target, commandBuffer);
    commandBuffer->commit();
    const auto drawn = pixels(target);
    int checked = 0;
    std::string firstWrong;
    for (int y = 0; y < kSweepRows; ++y) {
      for (int x = 0; x < 256; ++x) {
        const Rgba b = at(bottomBytes, 256, x, y);
        const auto colour = blendref::fromBytes({b[0], b[1], b[2], b[3]});
        const auto expected = blendref::toBytes(adjustref::adjustPixel(twin, colour));
        // A colour whose index lies on the boundary of two entries may take
        // either: nudged apart, the twin answers differently there.
        constexpr float kNudge = 0.002f / 255;
        const auto up = blendref::toBytes(adjustref::adjustPixel(
            twin, {colour[0] + kNudge, colour[1] - kNudge, colour[2] + kNudge, colour[3]}));
        const auto down = blendref::toBytes(adjustref::adjustPixel(
            twin, {colour[0] - kNudge, colour[1] + kNudge, colour[2] - kNudge, colour[3]}));
        if (up != expected || down != expected) continue;
        ++checked;
        const Rgba got = at(drawn, 256, x, y);
        for (size_t k = 0; k < 3; ++k)
          if (std::abs(int(got[k]) - expected[k]) > c.tolerance && firstWrong.empty())
            firstWrong = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                         std::to_string(k) + ": " + std::to_string(got[k]) + " for " +
                         std::to_string(expected[k]);
      }
    }
    EXPECT_EQ(firstWrong, "");
    EXPECT_GT(checked, 256 * kSweepRows / 2) << "most colours lie clear of an entry boundary";
  }
}
