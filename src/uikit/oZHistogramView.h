#pragma once

// Counts the luma, red, green and blue histograms of a GPU image and draws
// one of them, with an optional grid. Only a small copy of the image (256
// on its longer side) crosses to the CPU. The drawing is not normalised:
// each counted pixel is 0.16 points high, so tall bins run out of the view.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

class KPMetalImage;
class oZImage;

class oZHistogramView : public plat::ui::View {
 public:
  using Bins = std::array<uint64_t, 256>;
  static constexpr float kCountedSide = 256;
  static constexpr float kPointsPerPixel = 0.16f;

  // The channel to draw (0 luma, 1 red, 2 green, 3 blue, -1 nothing); with
  // an image the four histograms are counted again and the view redraws.
  void drawHistogramForImageAndChannels(const std::shared_ptr<KPMetalImage>& image, int channel);
  int drawChannel() const { return drawChannel_; }
  const std::array<Bins, 4>& histogram() const { return histogram_; }
  bool hideGrid() const { return hideGrid_; }
  void setHideGrid(bool hide) { hideGrid_ = hide; }

  // The size of the copy an image is counted at.
  static plat::Size countedSize(plat::Size imageSize);
  // Counts every pixel of the copy into the four histograms.
  static std::array<Bins, 4> count(const oZImage& pixels);
  // The height of each column of a view `columns` points wide.
  static std::vector<float> columnHeights(const Bins& bins, int columns);

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void drawGrid(plat::graphics::GraphicsContext& context);

 protected:
  using View::View;
  oZHistogramView() = default;

 private:
  int drawChannel_ = -1;
  std::array<Bins, 4> histogram_{};
  bool hideGrid_ = false;
};
