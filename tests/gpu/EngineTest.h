#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "support/Reports.h"
#include "support/TempDir.h"

namespace enginetest {

using Rgba = std::array<uint8_t, 4>;
using PixelFunction = std::function<Rgba(int x, int y)>;

// The engine's default context on the headless device; GPU misuse and
// invariant reports are collected in reports_, and those a test does not take
// fail it. The data folder (crash-report state and the
// like) is a fresh temporary folder.
class EngineTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // An RGBA8 image (usage 5) holding the pixels of `pixel`.
  std::shared_ptr<KPMetalImage> makeImage(int width, int height, const PixelFunction& pixel);
  std::shared_ptr<KPMetalImage> makeFilled(int width, int height, Rgba color);
  // The image's RGBA8 pixels after all committed work, rows from the top.
  std::vector<uint8_t> pixels(const std::shared_ptr<KPMetalImage>& image);
  static Rgba at(const std::vector<uint8_t>& pixels, int width, int x, int y);
  // Waits for all work committed so far.
  void finishGpuWork();

  testsupport::TempDir dataDir_;
  std::shared_ptr<KPMetalContext> context_;
  testsupport::ExpectedReports reports_;
};

// A pattern with distinct values in every channel, alpha varying too.
Rgba patternPixel(int x, int y);

// Largest per-byte difference.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace enginetest
