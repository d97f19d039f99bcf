/*
 * Pins the numeric rules that steer an inpainting run, using static functions of KPInpainter and
 * KPInpaintPyramid without touching a GPU image. The rules build on each other: the marked share
 * decides whether to fill, the mark sets the crop, the crop's longer side sets the working scale,
 * and that size sets patch and level count. Most tests are tables with values on both sides of a
 * limit. The last one also changes the current device profile, which it must put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brushes/KPInpaintPyramid.h"
#include "brushes/KPInpainter.h"
#include "platform/ui/DeviceProfile.h"

namespace {

TEST(InpainterRulesTest, ResultCodesFollowTheMarkedShare) {
  struct Case {
    float ratio;
    int32_t code;
  };
  // Exactly zero gives 1, anything above it up to and including one half gives 0, and more than
  // half gives 2. nextafter supplies the smallest float above 0.5, so a limit that is off by one
  // step is caught.
  const std::vector<Case> cases{{0.0f, 1}, {1e-7f, 0}, {0.5f, 0}, {std::nextafter(0.5f, 1.0f), 2}, {1.0f, 2}};
  for (const auto& c : cases) EXPECT_EQ(KPInpainter::resultCodeForRatio(c.ratio), c.code) << c.ratio;
  // 8 x 8 pixels: 32 marked is exactly half, 33 one pixel more.
  EXPECT_EQ(KPInpainter::resultCodeForRatio(32.0f / 64.0f), 0);
  EXPECT_EQ(KPInpainter::resultCodeForRatio(33.0f / 64.0f), 2);
}

TEST(InpainterRulesTest, MarksAreWidenedOnlyWhenBothSidesExceed256) {
  EXPECT_TRUE(KPInpainter::shouldWidenMark({10, 10, 257, 257}));
  // A long strip is not widened: 256 on one side is enough to refuse, however long the other side
  // is.
  EXPECT_FALSE(KPInpainter::shouldWidenMark({10, 10, 256, 4000}));
  EXPECT_FALSE(KPInpainter::shouldWidenMark({10, 10, 4000, 256}));
  EXPECT_FALSE(KPInpainter::shouldWidenMark({0, 0, 0, 0}));
}

TEST(InpainterRulesTest, RowFillsServeMarksOfAspectBelowFour) {
  // Aspect is width over height, and a one-pixel mark has a rect of size 0 x 0, so 0 / 0 gives
  // NaN. NaN must answer false, which a test such as aspect < 4 does but !(aspect >= 4) would not.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(KPInpainter::isHorizontalForAspect(0.0f));
  EXPECT_TRUE(KPInpainter::isHorizontalForAspect(std::nextafter(4.0f, 0.0f)));
  EXPECT_FALSE(KPInpainter::isHorizontalForAspect(4.0f));
  EXPECT_FALSE(KPInpainter::isHorizontalForAspect(inf));
  EXPECT_FALSE(KPInpainter::isHorizontalForAspect(nan));
}

TEST(InpainterRulesTest, CropIsASquareAroundTheMarkCutByTheImage) {
  struct Case {
    const char* name;
    plat::Rect mark;
    plat::Size image;
    plat::Rect crop;
  };
  // For the one-pixel mark, 500 - 190 = 310 and 400 - 190 = 210, with sides of 380. The 300 x 200
  // mark is centred on (250, 200) and gets half side 300, so it ends at 550 and 500 once cut at 0.
  // In the far corner 999 - 190 = 809 leaves 1000 - 809 = 191 pixels.
  const std::vector<Case> cases{
      {"one pixel: half side 190", {500, 400, 0, 0}, {1000, 1000}, {310, 210, 380, 380}},
      {"a large mark sets the half side", {100, 100, 300, 200}, {2000, 2000}, {0, 0, 550, 500}},
      {"a corner cuts the square", {0, 0, 0, 0}, {1000, 800}, {0, 0, 190, 190}},
      {"the far corner", {999, 799, 0, 0}, {1000, 800}, {809, 609, 191, 191}},
      {"an image smaller than the square", {30, 20, 10, 10}, {100, 60}, {0, 0, 100, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KPInpainter::cropSquare(c.mark, c.image), c.crop);
  }
}

TEST(InpainterRulesTest, WorkingSizePatchAndLevelsFollowTheCropsLongerSide) {
  struct Case {
    double cropSide;
    double cap;
    double workingSide;
    int32_t patch;
    int levels;
    double coarsest;
  };
  // Longer sides 1000 -> 1600 with patch 5, seven levels and a coarsest side of
  // 25; 3600 -> 3000 (patch 9) on the older class, kept on the newer.
  const std::vector<Case> cases{
      {380, 4032, 1600, 5, 7, 25},    {1000, 3000, 1600, 5, 7, 25}, {1600, 3000, 1600, 5, 7, 25},
      {2182, 3000, 2182, 7, 6, 68},   {3600, 3000, 3000, 9, 6, 94}, {3600, 4032, 3600, 9, 6, 0},
      {5000, 4032, 4032, 11, 6, 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crop " << c.cropSide << " cap " << c.cap);
    const float scale = KPInpainter::workingScale(c.cropSide, c.cap);
    // The scale is a float, so the product can miss the whole number slightly and is rounded
    // before comparing.
    EXPECT_EQ(std::round(c.cropSide * double(scale)), c.workingSide);
    if (c.cropSide == c.workingSide) {
      // It must be exactly 1, because a write-back that compares the scale with 1.0f would
      // otherwise resample the image for nothing.
      EXPECT_EQ(scale, 1.0f);
    }
    const int32_t patch = KPInpainter::patchSizeForLongerSide(c.workingSide);
    EXPECT_EQ(patch, c.patch);
    const int levels = KPInpaintPyramid::levelCountForPatch(patch);
    EXPECT_EQ(levels, c.levels);
    // 0: about 3600 / 32 = 112.5, where float rounding decides.
    if (c.coarsest > 0) {
      // Each level halves the side, so the divisor is 2 to the power of levels - 1: 1600 / 64 = 25
      // with seven levels, and 3000 / 32 = 93.75 rounds to 94 with six.
      EXPECT_EQ(KPInpaintPyramid::coarsestLongerSide(c.workingSide, levels), c.coarsest);
    }
  }
  // Patch sizes stay within 5 and 11 at these extremes.
  EXPECT_EQ(KPInpainter::patchSizeForLongerSide(100), 5);
  EXPECT_EQ(KPInpainter::patchSizeForLongerSide(9000), 11);
}

TEST(InpainterRulesTest, WeightsAndCyclesPerLevel) {
  EXPECT_EQ(KPInpaintPyramid::weightsAmount(25, 25), 1);
  EXPECT_EQ(KPInpaintPyramid::weightsAmount(25, 50), 0);
  // The index is the level, with 0 the coarsest, so the cheap small levels get the most cycles.
  const std::vector<int> cycles{4, 4, 3, 3, 3, 1, 1};
  for (size_t level = 0; level < cycles.size(); ++level)
    EXPECT_EQ(KPInpainter::cyclesForLevel(int64_t(level)), cycles[level]) << level;
  EXPECT_EQ(KPInpainter::coarseLevelsForPatch(5), 2);
  EXPECT_EQ(KPInpainter::coarseLevelsForPatch(7), 1);
}

TEST(InpainterRulesTest, CapFollowsTheDeviceClassAndTheStorageBlock) {
  EXPECT_EQ(KPInpainter::workingSizeCap(true, 0), 4032);
  EXPECT_EQ(KPInpainter::workingSizeCap(false, 0), 3000);
  // llvmpipe's 128 MiB block holds a 4032-pixel field (124 MiB).
  EXPECT_EQ(KPInpainter::workingSizeCap(true, uint64_t(128) << 20), 4032);
  // A 64 MiB block holds a field of 2896 pixels, less the finest level's rounding.
  EXPECT_EQ(KPInpainter::workingSizeCap(true, uint64_t(64) << 20), 2896 - 32);

  // The profile is shared by the whole process. The checks below are EXPECT, not ASSERT, so a
  // failure cannot return before the saved profile is restored.
  const plat::DeviceProfile saved = plat::DeviceProfile::current();
  struct Case {
    const char* model;
    plat::InterfaceIdiom idiom;
    bool newer;
  };
  // The limit lies between 5 and 6 for tablets and between 8 and 9 for phones. A model without
  // such a family name counts as older.
  const std::vector<Case> cases{
      {"iPad13,8", plat::InterfaceIdiom::Desktop, true}, {"iPad5,3", plat::InterfaceIdiom::Tablet, false},
      {"iPad6,3", plat::InterfaceIdiom::Tablet, true},   {"iPhone9,1", plat::InterfaceIdiom::Phone, true},
      {"iPhone8,1", plat::InterfaceIdiom::Phone, false}, {"x86_64", plat::InterfaceIdiom::Phone, false},
  };
  for (const auto& c : cases) {
    plat::DeviceProfile profile = saved;
    profile.modelIdentifier = c.model;
    profile.idiom = c.idiom;
    plat::DeviceProfile::setCurrent(profile);
    EXPECT_EQ(KPInpainter::isNewerDeviceClass(), c.newer) << c.model;
  }
  plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
  EXPECT_TRUE(KPInpainter::isNewerDeviceClass());
  plat::DeviceProfile::setCurrent(saved);
}

}  // namespace
