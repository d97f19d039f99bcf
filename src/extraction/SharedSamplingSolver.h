#pragma once

// Alpha matting by shared sampling: the known regions grow into the unknown
// band, every unknown pixel casts four rays for foreground and background
// samples and keeps the cheapest pair, pairs are refined over an 11 × 11
// window and a last pass blends each estimate with its neighbourhood by a
// confidence.
//
// What it promises: a deterministic matte (the same image and trimap always
// give the same grid, whatever the number of threads), work proportional to
// the unknown pixels, and errors instead of reads outside the matrices.
// What it leaves to callers: one solver per image; attach the image, then the
// trimap, then compute once.
//
// Trimap levels: exactly 0 is background, exactly 255 foreground, anything
// else unknown (graded levels are legal and count as samples of their side
// when below 50 or above 200).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cv {
class Mat;
}

class SharedSamplingSolver {
 public:
  SharedSamplingSolver();
  ~SharedSamplingSolver();
  SharedSamplingSolver(const SharedSamplingSolver&) = delete;
  SharedSamplingSolver& operator=(const SharedSamplingSolver&) = delete;

  // An 8-bit 3-channel matrix; shares its pixels. False (with a log line) for
  // a matrix without pixels or of another type, or a second image.
  bool attachImage(const cv::Mat& image);
  // An 8-bit matrix of the image's size and channel count, levels in every
  // channel. False (with a log line) otherwise, or before the image.
  bool attachTrimap(const cv::Mat& trimap);
  // The alpha grid (0..255, row-major, width × height), owned by the solver;
  // empty when the image or trimap is missing.
  std::span<const int32_t> computeMatte();

  int height() const { return height_; }
  int width() const { return width_; }

  // Search radius and colour radius of region growing, rays per pixel.
  static constexpr int kI = 10;
  static constexpr int kG = 4;
  static constexpr double kC = 5.0;

 private:
  struct GatheredPair;
  struct RefinedPair;
  struct Pixel {
    int r;
    int c;
  };

  void expandKnown();
  int growLabel(int r, int c) const;
  void gathering();
  void gatherPixel(size_t index);
  void castRay(int r, int c, float sine, float cosine, float step, std::vector<Pixel>& foreground,
               std::vector<Pixel>& background) const;
  template <typename Sought>
  std::vector<int32_t> chessboardDistances(Sought sought) const;
  void refineSample();
  void refinePixel(size_t index, std::vector<RefinedPair>& refined) const;
  void localSmooth(const std::vector<RefinedPair>& refined);
  void smoothPixel(size_t index, const std::vector<RefinedPair>& refined);

  const uint8_t* colour(int r, int c) const { return data_ + size_t(r) * rowStep_ + size_t(c) * channels_; }
  int& level(int r, int c) { return levels_[size_t(r) * size_t(width_) + size_t(c)]; }
  int level(int r, int c) const { return levels_[size_t(r) * size_t(width_) + size_t(c)]; }
  double distortion(int r, int c, const double* f, const double* b) const;
  double neighbourhoodDistortion(int r, int c, const double* f, const double* b) const;
  double pathEnergy(int r, int c, int sr, int sc) const;
  double colourVariance(int r, int c) const;

  std::unique_ptr<cv::Mat> image_;
  std::unique_ptr<cv::Mat> trimap_;
  std::vector<Pixel> unknown_;
  std::vector<GatheredPair> gathered_;
  int height_ = 0;
  int width_ = 0;
  std::vector<int32_t> unknownIndex_;
  std::vector<int32_t> levels_;
  std::vector<int32_t> alpha_;
  // Chessboard distances to the nearest sample level of each side, while rays are cast.
  std::vector<int32_t> toForeground_;
  std::vector<int32_t> toBackground_;
  size_t rowStep_ = 0;
  int channels_ = 0;
  const uint8_t* data_ = nullptr;
};
