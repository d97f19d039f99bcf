// Which placements put an image's texels on a target's pixels.

#include <gtest/gtest.h>

#include "document/oZBlendInfo.h"
#include "gpu/KPPixelGrid.h"

namespace {

constexpr KPPixelGrid::Quad kFull{-1, -1, 1, -1, -1, 1, 1, 1};

oZBlendInfo placed(double scale, double offset, float angle = 0) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {scale, scale};
  info.offset = {offset, offset};
  info.angle = angle;
  return info;
}

TEST(KPPixelGridTest, EntriesOnAndOffThePixels) {
  const plat::Size target{100, 100};
  struct Case {
    const char* name;
    oZBlendInfo info;
    plat::Size texture;
    bool onPixels;
  };
  // On the 100-pixel target, scale 0.5 covers 50 pixels, one per texel, and offset 0.25 starts at
  // pixel 25. Adding 1/300 moves the start to 25.33, so texels straddle pixels.
  const Case cases[] = {
      {"the canvas placement, same size", oZBlendInfoMakeDefault(), {100, 100}, true},
      {"another size", oZBlendInfoMakeDefault(), {16, 16}, false},
      {"a half-size image at half scale, whole pixels in", placed(0.5, 0.25), {50, 50}, true},
      {"the same a third of a pixel off", placed(0.5, 0.25 + 1.0 / 300), {50, 50}, false},
      {"turned", placed(1, 0, 0.1f), {100, 100}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KPPixelGrid::entryOnPixels(c.info, kFull, target, c.texture), c.onPixels) << c.name;
  // One corner moves by 0.1 of the 2-unit width, or 5 pixels; that leaning edge alone must fail a
  // texture of the matching size.
  const KPPixelGrid::Quad slanted{-1, -1, 1, -1, -0.9f, 1, 1, 1};
  EXPECT_FALSE(KPPixelGrid::entryOnPixels(oZBlendInfoMakeDefault(), slanted, target, {100, 100}));
}

// The bottom of the blend projector is read at (quad coordinate - 0.5) *
// scale + centre: offset centre / scale - 0.5, scale 1 / scale.
TEST(KPPixelGridTest, ABottomReadThroughCentreAndScale) {
  const plat::Size target{64, 64};
  EXPECT_TRUE(KPPixelGrid::placedOnPixels(kFull, target, {0, 0}, {1, 1}, {64, 64}));
  // Centre 0.25 and scale 0.5 give offset 0 and scale 2: the quad reads coordinates 0 to 0.5 of
  // 128 texels, which is 64 texels on 64 pixels.
  EXPECT_TRUE(
      KPPixelGrid::placedOnPixels(kFull, target, {0.25 / 0.5 - 0.5, 0.25 / 0.5 - 0.5}, {2, 2}, {128, 128}));
  // Read in full, the same 128 texels put two on each pixel.
  EXPECT_FALSE(KPPixelGrid::placedOnPixels(kFull, target, {0, 0}, {1, 1}, {128, 128}));
}

}  // namespace
