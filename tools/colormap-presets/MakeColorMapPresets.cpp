// Writes the preview pictures of the colour-map panel's presets,
// "colorMap1.png" to "colorMap7.png", from the panel's own preset table and
// the ramp painter the kind uses, so a picture always shows its preset's
// ramp. Run after changing the table:
//   build/tools/make-colormap-presets resources

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "adjust/KPAdjustColorMapSettings.h"
#include "core/oZImage.h"
#include "platform/foundation/AtomicFile.h"
#include "uikit/KPLinearGradientMaker.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 96;

bool writePreset(int index, const fs::path& folder) {
  const auto stops = KPAdjustColorMapSettings::presetStops(index);
  oZImage ramp(kSide, kSide);
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(ramp, stops.colors, stops.positions);
  const cv::Mat rgba(kSide, kSide, CV_8UC4, ramp.pixelArray());
  cv::Mat bgra;
  cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
  std::vector<uchar> png;
  const fs::path file = folder / ("colorMap" + std::to_string(index + 1) + ".png");
  if (!cv::imencode(".png", bgra, png) || !plat::AtomicFile::write(file, png)) {
    std::fprintf(stderr, "Could not write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  for (int index = 0; index < KPAdjustColorMapSettings::kPresetCount; ++index)
    if (!writePreset(index, argv[1])) return 1;
  return 0;
}
