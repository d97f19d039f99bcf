#pragma once

// Recolours an image so that its colour distribution resembles another's.
// The histograms are matched channel by channel in RGB, YUV and XYZ, which
// gives three candidate colours per pixel; each pixel blends them by how
// likely each candidate is under a colour model of the target, the weights
// smoothed over the picture. Maps and model come from copies of at most 1024
// pixels on the longer side; candidates and blend work on a copy of at most
// 4096, resampled back to the source's size before the source's alpha is
// laid on. The colour model samples at random; give a seed for repeatable
// output. One object per use; the calling thread waits for every GPU step.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "colortools/KPHistogramMap.h"
#include "extraction/KPFigTree1D.h"

class KPMetalImage;
class oZImage;

namespace cv {
class Mat;
}

class KPColorMatcher {
 public:
  // Counts per channel.
  using Histogram = std::array<std::array<double, 256>, 3>;

  explicit KPColorMatcher(std::optional<uint32_t> seed = std::nullopt);
  ~KPColorMatcher();

  // The output must have the source's size; false (and a log line) when an
  // image is missing or the sizes differ, and the output is left alone.
  bool matchHistogramOfToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                               const std::shared_ptr<KPMetalImage>& target,
                                               const std::shared_ptr<KPMetalImage>& output);
  bool doMatchHistogramOfToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                 const std::shared_ptr<KPMetalImage>& target,
                                                 const std::shared_ptr<KPMetalImage>& output);
  // Source, target and output.
  bool doMatchHistogram(const std::vector<std::shared_ptr<KPMetalImage>>& images);
  // The RGB tables from the GPU's histogram matching of a 256-level
  // ramp, smoothed, laid over the source's colour.
  bool matchHistogramOf2ToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                const std::shared_ptr<KPMetalImage>& target,
                                                const std::shared_ptr<KPMetalImage>& output);
  // Plain RGB histogram matching on the GPU; the source's alpha kept.
  bool matchHistogramOf3ToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                const std::shared_ptr<KPMetalImage>& target,
                                                const std::shared_ptr<KPMetalImage>& output);
  // Draws the tables as red, green and blue bars (entry i a column of height
  // entry + 1 from the bottom) into a 256 by 256 image and saves it as PNG to
  // the photo library; `saved` (when given) hears whether it was saved, on
  // the library's queue.
  void saveMapAsImage(const KPHistogramMap& map, oZImage& image, std::function<void(bool)> saved = {});
  static void drawMapIntoImage(const KPHistogramMap& map, oZImage& image);

  void computeMapsToTargetImage(const std::shared_ptr<KPMetalImage>& source,
                                const std::shared_ptr<KPMetalImage>& target);
  // RGB pixels of the image fitted into maxSize on its longer side.
  static cv::Mat createCVImageFromMaxSize(const std::shared_ptr<KPMetalImage>& image, int maxSize);
  static cv::Mat createCVImageFromPixels(const oZImage& pixels);
  static void computeMapForInputTargetMap(const cv::Mat& input, const cv::Mat& target, KPHistogramMap& map);
  // The map before smoothing.
  static KPHistogramMap mapForInputTarget(const cv::Mat& input, const cv::Mat& target);
  static void computeHistogramOfHistogram(const cv::Mat& image, Histogram& histogram);
  static void equalizeHistogramNOutput(const Histogram& histogram, double count, Histogram& output);
  static void mapEqHistogramToEqHistOutput(const Histogram& source, const Histogram& target,
                                           KPHistogramMap& map);
  static void smoothenMap(KPHistogramMap& map);
  static void applyMapOnImage(const KPHistogramMap& map, cv::Mat& image);
  // The three shares (R, G, B of `weights`, adding up to about 255) of the
  // candidates e, y and x of every pixel; equal shares where no candidate
  // is likely at all.
  static void computeWeightsInto(const KPFigTree1D& model, const cv::Mat& e, const cv::Mat& y,
                                 const cv::Mat& x, oZImage& weights);
  // e = (e·R + y·G + x·B) / 255 per channel with the weights' shares.
  static void blendCandidates(cv::Mat& e, const cv::Mat& y, const cv::Mat& x, const oZImage& weights);
  // The RGB of `colour` (resampled bilinearly to the pixels' size when it
  // differs) over the pixels, whose alpha stays.
  static void mergeColourKeepingAlpha(const cv::Mat& colour, oZImage& pixels);
  // The RGB tables by the GPU kernels from the histograms of two images.
  static std::optional<KPHistogramMap> gpuMapForInputTarget(const std::shared_ptr<KPMetalImage>& input,
                                                            const std::shared_ptr<KPMetalImage>& target);

  const KPHistogramMap& mapRGB() const { return mMapRGB; }
  const KPHistogramMap& mapYUV() const { return mMapYUV; }
  const KPHistogramMap& mapXYZ() const { return mMapXYZ; }
  const KPFigTree1D* figTree() const { return mFigTree.get(); }

  static constexpr int kMapSide = 1024;
  static constexpr int kBlendSide = 4096;

 private:
  static bool checkImages(const char* what, const std::shared_ptr<KPMetalImage>& source,
                          const std::shared_ptr<KPMetalImage>& target,
                          const std::shared_ptr<KPMetalImage>& output);

  std::optional<uint32_t> seed_;
  std::unique_ptr<KPFigTree1D> mFigTree;
  KPHistogramMap mMapRGB;
  KPHistogramMap mMapYUV;
  KPHistogramMap mMapXYZ;
};
