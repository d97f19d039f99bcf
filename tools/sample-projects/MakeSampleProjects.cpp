// Writes the two sample projects into resources/ as "<name>.vdl": plain zip
// archives of session folders written by the document model itself, from
// pictures drawn by SampleArtwork. Needs the headless GPU (the layer images
// pass through it). Run after changing the artwork:
//   build/tools/make-sample-projects resources

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "SampleArtwork.h"
#include "core/KPSampleProjects.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

namespace {

// Length in pixels of the snapshot's longer side; the other side follows the canvas's aspect.
constexpr int kSnapshotSide = 512;

// A picture in 8-bit R, G, B, A order and its place on the canvas. Lists of these run from the
// bottom layer to the top one, since drawOver paints them in that order and the stack receives
// them in it.
struct SampleLayer {
  cv::Mat rgba;
  oZBlendInfo placement;
};

// The layer's width as a fraction of the canvas, its height following the
// picture's aspect; centre in canvas fractions.
oZBlendInfo placed(const cv::Mat& rgba, cv::Size canvas, double widthFraction, cv::Point2d centre,
                   float angle, float alpha = 1) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale.width = widthFraction;
  // Width and height are fractions of different canvas sides, so the aspect has to be converted
  // through pixels. The 300x400 balloon at 0.24 of a 960x640 canvas is 230.4 by 307.2 pixels,
  // which gives a height of 0.48.
  info.scale.height =
      widthFraction * canvas.width * rgba.rows / (rgba.cols * static_cast<double>(canvas.height));
  // Offsets run from the canvas's right and bottom edges to the layer's right and bottom edges.
  // With centre x 0.3 and width 0.24 the right edge is at 0.42, so the offset is 0.58. drawOver
  // inverts this formula, so the two must change together.
  info.offset.x = 1 - centre.x - info.scale.width / 2;
  info.offset.y = 1 - centre.y - info.scale.height / 2;
  info.angle = angle;
  info.alpha = alpha;
  return info;
}

// Straight alpha over, with the placement's geometry and opacity, as the
// normal blend mode composites.
void drawOver(cv::Mat& canvas, const SampleLayer& layer) {
  const oZBlendInfo& info = layer.placement;
  const double width = info.scale.width * canvas.cols;
  const double height = info.scale.height * canvas.rows;
  const cv::Point2d centre((1 - info.offset.x - info.scale.width / 2) * canvas.cols,
                           (1 - info.offset.y - info.scale.height / 2) * canvas.rows);
  const double c = std::cos(info.angle);
  const double s = std::sin(info.angle);
  const double sx = width / layer.rgba.cols;
  const double sy = height / layer.rgba.rows;
  const double hx = layer.rgba.cols / 2.0;
  const double hy = layer.rgba.rows / 2.0;
  // Layer pixel -> canvas: scale about the layer's centre, turn clockwise
  // (y points down), move to the placement's centre.
  const cv::Matx23d toCanvas(c * sx, -s * sy, centre.x - c * sx * hx + s * sy * hy,  //
                             s * sx, c * sy, centre.y - s * sx * hx - c * sy * hy);
  cv::Mat warped;
  // warpAffine takes the forward matrix and inverts it itself. Canvas pixels outside the layer get
  // alpha 0 from the border value, so the blend below leaves them as they were.
  cv::warpAffine(layer.rgba, warped, toCanvas, canvas.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < canvas.rows; ++y) {
    for (int x = 0; x < canvas.cols; ++x) {
      const cv::Vec4b& top = warped.at<cv::Vec4b>(y, x);
      cv::Vec4b& bottom = canvas.at<cv::Vec4b>(y, x);
      // Pixel alpha times layer opacity: an opaque 200 at opacity 0.85 over 100 gives 170 + 15 =
      // 185.
      const double a = top[3] / 255.0 * info.alpha;
      for (int k = 0; k < 3; ++k) bottom[k] = cv::saturate_cast<uchar>(top[k] * a + bottom[k] * (1 - a));
      bottom[3] = 255;
    }
  }
}

// Flattens the layers over opaque black and stores a reduced picture. Returns false if either the
// encoding or the file write fails.
bool writeSnapshot(const std::vector<SampleLayer>& layers, cv::Size canvasSize, const fs::path& file) {
  cv::Mat canvas(canvasSize, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  for (const SampleLayer& layer : layers) drawOver(canvas, layer);
  // A 960x640 canvas gets the factor 512 / 960 and becomes 512x341.
  const double factor = static_cast<double>(kSnapshotSide) / std::max(canvas.cols, canvas.rows);
  cv::Mat small, bgr;
  cv::resize(canvas, small, {}, factor, factor, cv::INTER_AREA);
  // imencode expects BGR order; without the conversion red and blue would change places.
  cv::cvtColor(small, bgr, cv::COLOR_RGBA2BGR);
  std::vector<uchar> jpeg;
  // JPEG despite the name, as the editor writes its snapshots.
  return cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 80}) &&
         plat::AtomicFile::write(file, jpeg);
}

// Returns null as soon as one step fails, so the caller has a single check to make. The span
// covers the matrix as one block of four bytes per pixel, which needs rows without padding between
// them, so a view into a larger matrix must not be passed.
std::shared_ptr<KPLayer> makeLayer(const SampleLayer& sample) {
  const auto pixels = std::span<const uint8_t>(sample.rgba.data, sample.rgba.total() * 4);
  const auto image = plat::graphics::Image::fromRGBA(sample.rgba.cols, sample.rgba.rows, pixels);
  const auto cpuImage = image ? oZImage::createWithImageDirect(*image) : nullptr;
  auto layer = cpuImage ? KPLayer::initWithPixels(*cpuImage) : nullptr;
  if (layer) layer->setBlendInfo(sample.placement);
  return layer;
}

bool writeSession(const std::string& name, const std::vector<SampleLayer>& layers, cv::Size canvas,
                  const fs::path& outputFolder, const fs::path& workFolder) {
  // The data directory, session folder and id manager are reached through static calls and outlive
  // this function. Each sample therefore sets them again before it asks for the library folder or
  // creates a layer.
  plat::Paths::setDataDirectory(workFolder / name);
  oZCommon::setSessionFolder(name);
  KPIDManager::getIDManager().reset();
  const fs::path session = oZCommon::getLibraryFolder(true);
  fs::create_directories(session);
  KPLayerStack stack;
  for (const SampleLayer& sample : layers) {
    auto layer = makeLayer(sample);
    if (!layer || !layer->serialize()) return false;
    stack.addLayer(layer);
  }
  stack.updateBaseSize({static_cast<double>(canvas.width), static_cast<double>(canvas.height)});
  // Selects the topmost layer, index 2 for the three-layer collage. The list must not be empty, or
  // the index would be -1.
  stack.setCurrentLayerIndex(static_cast<int>(layers.size()) - 1);
  if (!stack.serialize() || !KPIDManager::getIDManager().serialize()) return false;
  // An empty history and the mark, as a packed project carries them.
  std::ofstream(session / "historyFile", std::ios::binary);
  // The unnamed stream opens and closes within the statement, leaving an empty file behind.
  std::ofstream(session / "mark", std::ios::binary);
  if (!writeSnapshot(layers, canvas, session / "projectSnapshot.png")) return false;
  // Packing comes last because the archive is made from the session folder as it stands; a file
  // written after this would not be in it.
  const fs::path archive = outputFolder / (name + "." + KPSampleProjects::kResourceType);
  return static_cast<bool>(plat::ZipArchive::createFromFolder(session, archive));
}

// The background is drawn at canvas size and keeps the default placement. The negative angle tilts
// the balloon counterclockwise by about 7 degrees.
std::vector<SampleLayer> balloonLayers(cv::Size canvas) {
  cv::Mat balloon = samples::drawBalloon(300, 400);
  oZBlendInfo sky = oZBlendInfoMakeDefault();
  return {{samples::drawHillsAtSunset(canvas.width, canvas.height), sky},
          {balloon, placed(balloon, canvas, 0.24, {0.3, 0.38}, -0.12f)}};
}

// Both flowers are drawn at 360 pixels; the pink one is shown 400 wide on the 800-pixel canvas,
// the violet one 240 wide and slightly see-through.
std::vector<SampleLayer> collageLayers(cv::Size canvas) {
  cv::Mat pink = samples::drawFlower(360, 7, {236, 110, 160, 255});
  cv::Mat violet = samples::drawFlower(360, 5, {150, 110, 220, 255});
  return {{samples::drawTiles(canvas.width, canvas.height), oZBlendInfoMakeDefault()},
          {pink, placed(pink, canvas, 0.5, {0.4, 0.42}, 0.2f)},
          {violet, placed(violet, canvas, 0.3, {0.72, 0.7}, -0.4f, 0.85f)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-projects <resources folder>\n");
    return 2;
  }
  if (!KPMetalContext::defaultContext()) {
    std::fprintf(stderr, "make-sample-projects: no GPU context\n");
    return 1;
  }
  const fs::path output = argv[1];
  const fs::path work = fs::temp_directory_path() / "vorandel-sample-projects";
  // Session folders are packed whole, so files left by an interrupted run would otherwise end up
  // in the new archives.
  fs::remove_all(work);
  // Each canvas size is given twice, for the artwork and for the session, and the two must agree
  // or the placements lose their proportions. If the first sample fails, the second is not
  // attempted.
  const bool ok =
      writeSession(KPSampleProjects::kFirstSample, balloonLayers({960, 640}), {960, 640}, output, work) &&
      writeSession(KPSampleProjects::kSecondSample, collageLayers({800, 800}), {800, 800}, output, work);
  // Runs after success and failure alike, so the work folder goes before the exit code is chosen.
  fs::remove_all(work);
  if (!ok) std::fprintf(stderr, "make-sample-projects: a sample could not be written\n");
  return ok ? 0 : 1;
}
