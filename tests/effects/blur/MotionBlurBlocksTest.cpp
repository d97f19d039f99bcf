// The motion and zoom blur blocks at their defaults and in spin mode, against
// values formed by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/blur/MotionBlurBlocks.h"

// The step is divided by 3 on the way into the block, while the foreground flag becomes a float, 1
// or 0.
TEST(MotionBlurBlocksTest, TheLinearBlockCarriesAThirdOfTheStep) {
  const MotionLinearFSBuffer block = motionblocks::makeLinear(0.003f, 0, true);
  const float golden[3] = {0.003f / 3, 0.0f, 1.0f};
  // A bytewise compare of the first 12 bytes fixes the order and packing of step x, step y and the
  // flag, which a fieldwise check would miss.
  EXPECT_EQ(std::memcmp(&block, golden, sizeof(golden)), 0);
  EXPECT_FLOAT_EQ(block.step[0], 0.001f);
  EXPECT_EQ(motionblocks::makeLinear(-0.006f, 0.009f, false).isForeground, 0.0f);
  EXPECT_EQ(motionblocks::makeLinear(-0.006f, 0.009f, false).step[1], 0.009f / 3);
}

TEST(MotionBlurBlocksTest, TheZoomBlockAtTheDefaults) {
  const MotionRadialFSBuffer block = motionblocks::makeRadial({}, 300, 200);
  EXPECT_EQ(block.centre[0], 0.5f);
  EXPECT_EQ(block.centre[1], 0.5f);
  EXPECT_EQ(block.sampleDist, 0.1f);
  // The sum is formed in double and narrowed once; float arithmetic could differ in the last bit
  // and fail this exact check.
  EXPECT_EQ(block.zoomScale, float(0.5 * 0.6 + 0.02));
  EXPECT_FLOAT_EQ(block.zoomScale, 0.32f);
  const auto t = float((0.5 + 0.1) / 100);
  EXPECT_FLOAT_EQ(t, 0.006f);
  // The angles run from -20t to 19t, here -0.12 to 0.114. The angle is summed step by step,
  // because (i - 20) * t would round differently and break the exact comparisons below.
  float angle = -20 * t;
  for (int i = 0; i < MotionRadialFSBuffer::kAngles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block.spinCos[i], std::cos(angle));
    EXPECT_EQ(block.spinSin[i], std::sin(angle));
    angle += t;
  }
  EXPECT_FLOAT_EQ(std::asin(block.spinSin[0]), -0.12f);
  EXPECT_NEAR(std::asin(block.spinSin[39]), 0.114f, 1e-6);
  EXPECT_EQ(block.aspect, 1.5f);
  EXPECT_EQ(block.invAspect, 1 / 1.5f);
  EXPECT_EQ(block.sampleStep, 0.0125f);
  // The weight's divisor is one more than the step's: 1/80 goes with 1/81 here, 1/40 with 1/41 in
  // spin mode.
  EXPECT_EQ(block.sampleWeight, 1.0f / 81);
  EXPECT_EQ(block.isSpin, 0);
  EXPECT_EQ(block.isForeground, 1.0f);
}

TEST(MotionBlurBlocksTest, TheSpinBlockSamplesFortyAngles) {
  motionblocks::RadialValues values;
  values.isSpin = true;
  values.isForeground = false;
  values.strength = 1;
  const MotionRadialFSBuffer block = motionblocks::makeRadial(values, 100, 400);
  EXPECT_EQ(block.sampleStep, 0.025f);
  EXPECT_EQ(block.sampleWeight, 1.0f / 41);
  EXPECT_EQ(block.isSpin, 1);
  EXPECT_EQ(block.isForeground, 0.0f);
  EXPECT_EQ(block.aspect, 0.25f);
  EXPECT_EQ(block.invAspect, 4.0f);
  EXPECT_FLOAT_EQ(block.zoomScale, 0.62f);
  // Strength 1 plus the default distance 0.1, over 100, gives 0.011 per angle, so the first one is
  // -0.22.
  EXPECT_FLOAT_EQ(std::asin(block.spinSin[0]), -20 * 0.011f);
}
