/*
 * Computes an alpha value for each pixel of an image from a trimap. The attach calls check and
 * keep the matrices, then computeMatte runs the passes in a fixed order: expandKnown fills levels_
 * and the list unknown_, gathering finds one colour pair per listed pixel, refineSample pools the
 * pairs of nearby pixels, and localSmooth writes the final values to alpha_. Grids are row-major
 * with one entry per pixel, while gathered_ runs parallel to unknown_ and is reached from a
 * position through unknownIndex_. The parallel passes read what earlier passes finished and write
 * only their own entries.
 */
#include "extraction/SharedSamplingSolver.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/Log.h"

namespace {

constexpr double kPi = 3.1415926;
// Spatial variance and radius of the last smoothing pass.
constexpr double kSmoothSigma2 = 100.0 / (9.0 * kPi);
// About 5.64 pixels, from a variance of about 3.54.
const double kSmoothRadius = 3.0 * std::sqrt(kSmoothSigma2);

// Strict on purpose: a graded level such as 30 is still solved for, although rays may take it as a
// background sample.
bool isKnown(int level) {
  return level == 0 || level == 255;
}

double squaredColourDistance(const double* a, const double* b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return sum;
}

void loadColour(const uint8_t* bytes, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = bytes[k];
}

// Projects c onto the line from b to f and returns how far along it lies. With all channels at b =
// 0, f = 200 and c = 50 it is 30000 / 120000 = 0.25. Equal f and b give 0, since the small addend
// keeps the divisor above zero.
double alphaEstimate(const double* c, const double* f, const double* b) {
  double dot = 0;
  double norm = 0;
  for (int k = 0; k < 3; ++k) {
    dot += (c[k] - b[k]) * (f[k] - b[k]);
    norm += (f[k] - b[k]) * (f[k] - b[k]);
  }
  return std::clamp(dot / (norm + 1e-7), 0.0, 1.0);
}

// How badly the pair explains c: the distance between c and the best mix of f and b, in units of
// the full channel range. A colour on the segment between them gives almost 0.
double chromaticDistortion(const double* c, const double* f, const double* b) {
  const double alpha = alphaEstimate(c, f, b);
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = c[k] - alpha * f[k] - (1 - alpha) * b[k];
    sum += d * d;
  }
  return std::sqrt(sum) / 255.0;
}

double pointDistance(int r1, int c1, int r2, int c2) {
  const double dr = r1 - r2;
  const double dc = c1 - c2;
  return std::sqrt(dr * dr + dc * dc);
}

// Work over [0, count) spread on OpenCV's pool; every item writes only its own
// results, so the outcome does not depend on the split.
template <typename Body>
void forEachIndex(size_t count, Body body) {
  cv::parallel_for_(cv::Range(0, static_cast<int>(count)), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) body(static_cast<size_t>(i));
  });
}

}  // namespace

// The sample pair chosen for one unknown pixel, with the colour spread around each sample. The
// flag stays -1 until a pair is found, and refinePixel passes over such entries.
struct SharedSamplingSolver::GatheredPair {
  double f[3] = {0, 0, 0};
  double b[3] = {0, 0, 0};
  double sigmaF = 0;
  double sigmaB = 0;
  int flag = -1;
};

// One entry per image position, known pixels included, so that smoothing can read its whole window
// from a single grid.
struct SharedSamplingSolver::RefinedPair {
  double f[3] = {0, 0, 0};
  double b[3] = {0, 0, 0};
  double alpha = 0;
  double confidence = 0;
};

SharedSamplingSolver::SharedSamplingSolver() = default;
SharedSamplingSolver::~SharedSamplingSolver() = default;

bool SharedSamplingSolver::attachImage(const cv::Mat& image) {
  if (image_) {
    plat::logError("SharedSamplingSolver: an image is already attached");
    return false;
  }
  if (image.empty() || image.data == nullptr || image.type() != CV_8UC3 || image.dims != 2) {
    plat::logError("SharedSamplingSolver: Loading Image Failed! ({}x{}, type {})", image.cols, image.rows,
                   image.type());
    return false;
  }
  // Copies the matrix header, not the pixels, so the caller must leave them unchanged until the
  // matte is computed. For a matrix built over foreign memory, that memory must also stay alive.
  image_ = std::make_unique<cv::Mat>(image);
  height_ = image.rows;
  width_ = image.cols;
  rowStep_ = image.step[0];
  channels_ = image.channels();
  data_ = image.data;
  const size_t count = size_t(height_) * size_t(width_);
  unknownIndex_.assign(count, 0);
  levels_.assign(count, 0);
  alpha_.assign(count, 0);
  return true;
}

// A later trimap replaces an earlier one, unlike a second image, which is refused.
bool SharedSamplingSolver::attachTrimap(const cv::Mat& trimap) {
  if (!image_) {
    plat::logError("SharedSamplingSolver: Loading Trimap Failed! (no image attached)");
    return false;
  }
  if (trimap.empty() || trimap.data == nullptr || trimap.depth() != CV_8U || trimap.rows != height_ ||
      trimap.cols != width_ || trimap.channels() != channels_) {
    plat::logError(
        "SharedSamplingSolver: Loading Trimap Failed! (trimap {}x{} with {} channels, image {}x{} with {})",
        trimap.cols, trimap.rows, trimap.channels(), width_, height_, channels_);
    return false;
  }
  trimap_ = std::make_unique<cv::Mat>(trimap);
  return true;
}

// Each step needs the results of the one before. The returned span points into alpha_, so it is
// valid only as long as the solver lives.
std::span<const int32_t> SharedSamplingSolver::computeMatte() {
  if (!image_ || !trimap_) {
    plat::logError("SharedSamplingSolver: computeMatte needs an image and a trimap");
    return {};
  }
  expandKnown();
  gathering();
  refineSample();
  return alpha_;
}

// The trimap's first channel is read with the image's addressing, which
// attachTrimap guarantees to match.
void SharedSamplingSolver::expandKnown() {
  const uint8_t* levelsData = trimap_->data;
  const size_t levelStep = trimap_->step[0];
  for (int r = 0; r < height_; ++r) {
    // Levels are copied into a grid of their own, so relabelling never writes to the caller's
    // trimap.
    for (int c = 0; c < width_; ++c) level(r, c) = levelsData[size_t(r) * levelStep + size_t(c) * channels_];
  }
  // Labels are gathered first and written after the whole scan, so that a
  // relabelled pixel never serves as known for another one in the same pass.
  std::vector<int32_t> labels(size_t(height_) * size_t(width_), -1);
  forEachIndex(size_t(height_), [&](size_t row) {
    const int r = static_cast<int>(row);
    for (int c = 0; c < width_; ++c) {
      if (!isKnown(level(r, c))) labels[row * size_t(width_) + size_t(c)] = growLabel(r, c);
    }
  });
  // The row-major order of this list fixes each unknown pixel's index for all later passes.
  unknown_.clear();
  for (int r = 0; r < height_; ++r) {
    for (int c = 0; c < width_; ++c) {
      if (isKnown(level(r, c))) continue;
      const int label = labels[size_t(r) * size_t(width_) + size_t(c)];
      if (label < 0) {
        unknown_.push_back({r, c});
      } else {
        level(r, c) = label;
      }
    }
  }
}

// The label of the first close known pixel of a similar colour, ring by ring;
// -1 when none lies within kI.
int SharedSamplingSolver::growLabel(int r, int c) const {
  // Far is kept apart from NoMatch because the scan goes on differently: a known pixel beyond the
  // radius skips the opposite side of the ring for this line, while a mismatch still tests it.
  enum class Test { NoMatch, Far, Match };
  const uint8_t* own = colour(r, c);
  const auto test = [&](int qr, int qc) {
    const int qLevel = level(qr, qc);
    if (!isKnown(qLevel)) return Test::NoMatch;
    const int dr = qr - r;
    const int dc = qc - c;
    // Rings are square but the search area is a circle: an offset of (6, 8) has 100 and counts,
    // (8, 8) has 128 and does not.
    if (dr * dr + dc * dc > kI * kI) return Test::Far;
    const uint8_t* other = colour(qr, qc);
    int distance = 0;
    for (int k = 0; k < 3; ++k) distance += (own[k] - other[k]) * (own[k] - other[k]);
    // The limit is 25: channel differences of 3, 4 and 0 match, 3, 4 and 1 do not.
    return distance <= static_cast<int>(kC * kC) ? Test::Match : Test::NoMatch;
  };
  // Ring 0 is the pixel itself, which is unknown and so never matches. At the borders the ring is
  // clamped and may test positions again, which does no harm since they did not match before.
  for (int k = 0; k <= kI; ++k) {
    const int r1 = std::max(0, r - k);
    const int r2 = std::min(r + k, height_ - 1);
    const int c1 = std::max(0, c - k);
    const int c2 = std::min(c + k, width_ - 1);
    for (int l = r1; l <= r2; ++l) {
      const Test first = test(l, c1);
      if (first == Test::Match) return level(l, c1);
      if (first == Test::Far) continue;
      if (test(l, c2) == Test::Match) return level(l, c2);
    }
    for (int l = c1; l <= c2; ++l) {
      const Test first = test(r1, l);
      if (first == Test::Far) continue;
      int label = first == Test::Match ? level(r1, l) : -1;
      // The bottom row overrides the top one when both match, whereas in the columns above the
      // left side wins. Changing this order changes mattes.
      if (test(r2, l) == Test::Match) label = level(r2, l);
      if (label >= 0) return label;
    }
  }
  return -1;
}

double SharedSamplingSolver::distortion(int r, int c, const double* f, const double* b) const {
  double pixel[3];
  loadColour(colour(r, c), pixel);
  return chromaticDistortion(pixel, f, b);
}

// Sums squares over the pixel and its neighbours, so a pair that fits the pixel by chance but not
// its surroundings scores worse. The sum is not divided by the count, which is the same for all
// pairs compared at one pixel.
double SharedSamplingSolver::neighbourhoodDistortion(int r, int c, const double* f, const double* b) const {
  double sum = 0;
  for (int qr = std::max(0, r - 1); qr <= std::min(r + 1, height_ - 1); ++qr) {
    for (int qc = std::max(0, c - 1); qc <= std::min(c + 1, width_ - 1); ++qc) {
      const double m = distortion(qr, qc, f, b);
      sum += m * m;
    }
  }
  return sum;
}

// The energy of the one unit step from (r, c) towards the sample.
double SharedSamplingSolver::pathEnergy(int r, int c, int sr, int sc) const {
  const double dr = sr - r;
  const double dc = sc - c;
  // The addend covers a sample that lies on the pixel itself: the direction becomes zero instead
  // of a division by zero.
  const double z = std::sqrt(dr * dr + dc * dc) + 1e-7;
  const double er = dr / z;
  const double ec = dc / z;
  // Rounds the unit step to a neighbouring pixel: a sample 3 rows down and 4 columns right has
  // direction (0.6, 0.8) and leads to the diagonal neighbour (r + 1, c + 1). As the sample is
  // inside the image, so is this pixel.
  const int qr = static_cast<int>(r + er + 0.5);
  const int qc = static_cast<int>(c + ec + 0.5);
  double weight = 1;
  if (qc == c && qr < r) {
    weight = ec;
  } else if (qr == r && qc < c) {
    weight = er;
  }
  const uint8_t* a = colour(qr, qc);
  const uint8_t* b = colour(r, c);
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += double(a[k] - b[k]) * double(a[k] - b[k]);
  return weight * sum;
}

// The mean squared distance to the centre's colour, not to the window's mean, over at most 5 × 5
// pixels. It is in the same squared units as the colour distances refinePixel compares it with.
double SharedSamplingSolver::colourVariance(int r, int c) const {
  const uint8_t* centre = colour(r, c);
  double sum = 0;
  int count = 0;
  for (int qr = std::max(0, r - 2); qr <= std::min(r + 2, height_ - 1); ++qr) {
    for (int qc = std::max(0, c - 2); qc <= std::min(c + 2, width_ - 1); ++qc) {
      const uint8_t* other = colour(qr, qc);
      for (int k = 0; k < 3; ++k) sum += double(centre[k] - other[k]) * double(centre[k] - other[k]);
      ++count;
    }
  }
  return sum / (count + 1e-10);
}

// Chessboard distance of every pixel to the nearest pixel whose level passes
// `sought`, capped beyond any walk's length.
template <typename Sought>
std::vector<int32_t> SharedSamplingSolver::chessboardDistances(Sought sought) const {
  cv::Mat targets(height_, width_, CV_8UC1);
  for (int r = 0; r < height_; ++r) {
    uint8_t* row = targets.ptr<uint8_t>(r);
    // The distance transform measures to the nearest zero pixel, so the sought ones are written as
    // 0.
    for (int c = 0; c < width_; ++c) row[c] = sought(level(r, c)) ? 0 : 255;
  }
  cv::Mat distances;
  // For the chessboard metric the 3 × 3 mask gives exact distances, which the skipping in castRay
  // relies on.
  cv::distanceTransform(targets, distances, cv::DIST_C, 3, CV_32F);
  // Without any sought pixel the transform has no finite target to measure to; the cap keeps the
  // conversion to int in range. A 100 × 50 image has a cap of 404, enough for a skip to leave the
  // image at once.
  const float cap = 4.0f * float(std::max(width_, height_)) + 4.0f;
  std::vector<int32_t> out(size_t(height_) * size_t(width_));
  for (int r = 0; r < height_; ++r) {
    const float* row = distances.ptr<float>(r);
    for (int c = 0; c < width_; ++c)
      out[size_t(r) * size_t(width_) + size_t(c)] = static_cast<int32_t>(std::min(row[c], cap));
  }
  return out;
}

void SharedSamplingSolver::gathering() {
  gathered_.assign(unknown_.size(), GatheredPair{});
  for (size_t i = 0; i < unknown_.size(); ++i) {
    // Lets refinePixel get from a neighbour's position to its gathered pair.
    unknownIndex_[size_t(unknown_[i].r) * size_t(width_) + size_t(unknown_[i].c)] = static_cast<int32_t>(i);
  }
  // These two limits must stay equal to those castRay tests, or a skip could jump over a sample.
  toForeground_ = chessboardDistances([](int g) { return g > 200; });
  toBackground_ = chessboardDistances([](int g) { return g < 50; });
  forEachIndex(unknown_.size(), [this](size_t i) { gatherPixel(i); });
  toForeground_.clear();
  toBackground_.clear();
}

// Walks one ray from (r, c); the first position below 50 is its background
// sample, the first above 200 its foreground sample, and the ray ends at the
// border or one position after it has both. Stretches of the walk that
// cannot meet the level sought are skipped: all positions between two of the
// walk lie in the box spanned by those two (the walk is monotonic in both
// coordinates), so when that box stays closer than the nearest pixel of the
// level sought, none of them can be a sample.
void SharedSamplingSolver::castRay(int r, int c, float sine, float cosine, float step,
                                   std::vector<Pixel>& foreground, std::vector<Pixel>& background) const {
  // Computed from n afresh rather than by adding steps up, so a walk that skips lands on exactly
  // the positions a walk by single steps would visit.
  const auto position = [&](int n) {
    const float t = float(n) * step;
    return Pixel{static_cast<int>(float(r) + sine * t + 0.5f),
                 static_cast<int>(float(c) + cosine * t + 0.5f)};
  };
  bool hasF = false;
  bool hasB = false;
  for (int n = 0;;) {
    const Pixel at = position(n);
    if (at.r < 0 || at.r >= height_ || at.c < 0 || at.c >= width_) break;
    const int g = level(at.r, at.c);
    // A graded starting pixel can be its own sample at n = 0; an unknown level from 50 to 200
    // serves neither side.
    if (!hasB && g < 50) {
      background.push_back(at);
      hasB = true;
    } else if (!hasF && g > 200) {
      foreground.push_back(at);
      hasF = true;
    } else if (hasF && hasB) {
      break;
    }
    int skip = 1;
    if (!(hasF && hasB)) {
      const size_t i = size_t(at.r) * size_t(width_) + size_t(at.c);
      // Only the side still missing limits the jump; while both are missing, the nearer one does.
      const int reach = hasB   ? toForeground_[i]
                        : hasF ? toBackground_[i]
                               : std::min(toForeground_[i], toBackground_[i]);
      // A reach of 2 or less would save nothing, and a reach of 1 would give a skip of 0 and an
      // endless loop.
      if (reach > 2) {
        const Pixel landing = position(n + reach - 1);
        // With a reach of 8 the jump is 7 positions, taken if the landing is at most 7 pixels away
        // on either axis. Rounding can push it one pixel further, and then the walk advances by a
        // single step.
        if (std::max(std::abs(landing.r - at.r), std::abs(landing.c - at.c)) < reach) skip = reach - 1;
      }
    }
    n += skip;
  }
}

// Casts kG rays, rates every foreground sample against every background sample, and stores the
// cheapest pair's colours and spreads.
void SharedSamplingSolver::gatherPixel(size_t index) {
  const int r = unknown_[index].r;
  const int c = unknown_[index].c;
  constexpr int kSpacing = 360 / kG;
  constexpr int kBaseStep = static_cast<int>(float(kSpacing) * 1.7f / 9.0f);
  // Turns the set of rays by 17 degrees from one diagonal to the next, so that neighbours look in
  // different directions and refinePixel has varied pairs to pool. For r + c = 7 the base is 119 %
  // 90 = 29, with rays at 29, 119, 209 and 299 degrees.
  const int base = ((r + c) * kBaseStep) % kSpacing;
  std::vector<Pixel> foreground;
  std::vector<Pixel> background;
  foreground.reserve(kG);
  background.reserve(kG);
  for (int i = 0; i < kG; ++i) {
    const float theta = float(base + i * kSpacing) / 180.0f * 3.1415926f;
    const float sine = std::sin(theta);
    const float cosine = std::cos(theta);
    // Scales the step so that the faster axis moves one pixel per position: at 30 degrees it is
    // about 1.155, or one column and 0.58 rows. This keeps position counts in line with the
    // chessboard distances castRay uses.
    const float step = std::min(1.0f / (std::fabs(sine) + 1e-10f), 1.0f / (std::fabs(cosine) + 1e-10f));
    castRay(r, c, sine, cosine, step, foreground, background);
  }

  double energyF = 1e10;
  double energyB = 1e10;
  for (const Pixel& f : foreground) energyF = std::min(energyF, pathEnergy(r, c, f.r, f.c));
  for (const Pixel& b : background) energyB = std::min(energyB, pathEnergy(r, c, b.r, b.c));
  // Leans to 1 when the way to the foreground is the cheaper one: energies of 100 and 300 give
  // 0.75. A side without samples keeps its huge starting energy.
  const double probability = energyB / (energyF + energyB + 1e-10);

  double pixel[3];
  loadColour(colour(r, c), pixel);
  double best = 1e10;
  // These point into the two sample vectors, which must not grow from here on.
  const Pixel* bestF = nullptr;
  const Pixel* bestB = nullptr;
  for (const Pixel& f : foreground) {
    double fColour[3];
    loadColour(colour(f.r, f.c), fColour);
    const double distanceF = pointDistance(r, c, f.r, f.c);
    for (const Pixel& b : background) {
      double bColour[3];
      loadColour(colour(b.r, b.c), bColour);
      const double n = neighbourhoodDistortion(r, c, fColour, bColour);
      // Small when the pair's alpha agrees with the probability: at 0.75 an alpha of 0.9 gives
      // 0.30 and an alpha of 0.1 gives 0.70.
      const double a = probability + (1 - 2 * probability) * alphaEstimate(pixel, fColour, bColour);
      const double distanceB = pointDistance(r, c, b.r, b.c);
      // The exponents set the balance: twice the distance to the background sample costs 16 times
      // as much, twice the distance to the foreground sample only 2 times.
      const double cost = n * n * n * a * a * distanceF * std::pow(distanceB, 4);
      // Strict, so the earlier pair wins a tie and the result follows the fixed order of the rays.
      if (cost < best) {
        best = cost;
        bestF = &f;
        bestB = &b;
      }
    }
  }
  GatheredPair& pair = gathered_[index];
  // Both pointers are set together. They stay null when a side has no sample or no pair costs less
  // than the starting value, and the entry then keeps its flag of -1.
  if (bestF) {
    loadColour(colour(bestF->r, bestF->c), pair.f);
    loadColour(colour(bestB->r, bestB->c), pair.b);
    pair.sigmaF = colourVariance(bestF->r, bestF->c);
    pair.sigmaB = colourVariance(bestB->r, bestB->c);
    pair.flag = 1;
  }
}

void SharedSamplingSolver::refineSample() {
  std::vector<RefinedPair> refined(size_t(width_) * size_t(height_) + 1);
  for (int r = 0; r < height_; ++r) {
    for (int c = 0; c < width_; ++c) {
      const int l = level(r, c);
      if (!isKnown(l)) continue;
      const size_t at = size_t(r) * size_t(width_) + size_t(c);
      RefinedPair& pair = refined[at];
      // A known pixel stands for both colours; its alpha of 0 or 1 later lets it count towards one
      // side only.
      loadColour(colour(r, c), pair.f);
      loadColour(colour(r, c), pair.b);
      pair.alpha = l == 255 ? 1 : 0;
      pair.confidence = 1;
      alpha_[at] = l;
    }
  }
  forEachIndex(unknown_.size(), [&](size_t i) { refinePixel(i, refined); });
  // Smoothing reads only the refined grid, so the pairs are released before it starts.
  gathered_.clear();
  gathered_.shrink_to_fit();
  localSmooth(refined);
}

// Takes the three pairs from the surrounding window that best explain this pixel, averages them,
// and derives its colours, alpha and confidence.
void SharedSamplingSolver::refinePixel(size_t index, std::vector<RefinedPair>& refined) const {
  const int r = unknown_[index].r;
  const int c = unknown_[index].c;
  constexpr double kNone = std::numeric_limits<double>::max();
  double scores[3] = {kNone, kNone, kNone};
  const GatheredPair* kept[3] = {nullptr, nullptr, nullptr};
  int insertions = 0;
  for (int qr = std::max(0, r - 5); qr <= std::min(r + 5, height_ - 1); ++qr) {
    for (int qc = std::max(0, c - 5); qc <= std::min(c + 5, width_ - 1); ++qc) {
      // Needed before the lookup: known positions hold index 0, which belongs to the first unknown
      // pixel.
      if (isKnown(level(qr, qc))) continue;
      const GatheredPair& pair = gathered_[size_t(unknownIndex_[size_t(qr) * size_t(width_) + size_t(qc)])];
      if (pair.flag != 1) continue;
      const double score = distortion(r, c, pair.f, pair.b);
      // A score equal to the third gets past this test but finds no slot, so pairs met earlier
      // keep their place.
      if (score > scores[2]) continue;
      int slot = -1;
      if (score < scores[0]) {
        slot = 0;
      } else if (score < scores[1]) {
        slot = 1;
      } else if (score < scores[2]) {
        slot = 2;
      }
      if (slot < 0) continue;
      // Moves the worse entries down: with 0.1, 0.2 and 0.3 kept, a score of 0.15 leaves 0.1, 0.15
      // and 0.2.
      for (int s = 2; s > slot; --s) {
        scores[s] = scores[s - 1];
        kept[s] = kept[s - 1];
      }
      scores[slot] = score;
      kept[slot] = &pair;
      ++insertions;
    }
  }
  // Every insertion fills a further slot until all three are taken, so this is the number of valid
  // pointers in kept.
  const int n = std::min(insertions, 3);
  double meanF[3] = {0, 0, 0};
  double meanB[3] = {0, 0, 0};
  double sigmaF = 0;
  double sigmaB = 0;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      meanF[k] += kept[i]->f[k];
      meanB[k] += kept[i]->b[k];
    }
    sigmaF += kept[i]->sigmaF;
    sigmaB += kept[i]->sigmaB;
  }
  for (int k = 0; k < 3; ++k) {
    // With no pair at all the sums are zero and the means become zero too. Both colours are then
    // equal, so the pixel gets alpha 0 with a confidence of 1e-8 and smoothing relies on its
    // neighbours.
    meanF[k] /= n + 1e-10;
    meanB[k] /= n + 1e-10;
  }
  sigmaF /= n + 1e-10;
  sigmaB /= n + 1e-10;

  double pixel[3];
  loadColour(colour(r, c), pixel);
  RefinedPair& out = refined[size_t(r) * size_t(width_) + size_t(c)];
  // A pixel closer to the mean than the samples' own spread is taken as pure and keeps its colour:
  // with a spread of 50, differences of 4, 5 and 2 (sum 45) qualify. A spread of 0 never does.
  const bool keepF = squaredColourDistance(pixel, meanF) < sigmaF;
  const bool keepB = squaredColourDistance(pixel, meanB) < sigmaB;
  for (int k = 0; k < 3; ++k) {
    out.f[k] = keepF ? pixel[k] : meanF[k];
    out.b[k] = keepB ? pixel[k] : meanB[k];
  }
  const bool same = out.f[0] == out.b[0] && out.f[1] == out.b[1] && out.f[2] == out.b[2];
  // Measured against the means, since the pixel's own colour put in for one of them would make the
  // fit look perfect. Equal colours say nothing about alpha, hence the tiny but non-zero weight. A
  // distortion of 0.1 gives about 0.37.
  out.confidence = same ? 1e-8 : std::exp(-10 * chromaticDistortion(pixel, meanF, meanB));
  out.alpha = alphaEstimate(pixel, out.f, out.b);
}

// Neighbours are read from the refined grid and results go to alpha_, so no pixel sees an already
// smoothed one.
void SharedSamplingSolver::localSmooth(const std::vector<RefinedPair>& refined) {
  forEachIndex(unknown_.size(), [&](size_t i) { smoothPixel(i, refined); });
}

void SharedSamplingSolver::smoothPixel(size_t index, const std::vector<RefinedPair>& refined) {
  const int r = unknown_[index].r;
  const int c = unknown_[index].c;
  const RefinedPair& own = refined[size_t(r) * size_t(width_) + size_t(c)];
  double sumF[3] = {0, 0, 0};
  double sumB[3] = {0, 0, 0};
  double weightF = 0;
  double weightB = 0;
  double sumFB = 0;
  double weightFB = 0;
  double sumAlpha = 0;
  double weightAlpha = 0;
  // Truncation makes the box slightly uneven: for r = 10 it runs from 4 to 15. The distance test
  // below drops the extra row and column and the corners.
  const int r1 = std::max(0, static_cast<int>(r - kSmoothRadius));
  const int r2 = std::min(static_cast<int>(r + kSmoothRadius), height_ - 1);
  const int c1 = std::max(0, static_cast<int>(c - kSmoothRadius));
  const int c2 = std::min(static_cast<int>(c + kSmoothRadius), width_ - 1);
  for (int qr = r1; qr <= r2; ++qr) {
    for (int qc = c1; qc <= c2; ++qc) {
      const double d = pointDistance(r, c, qr, qc);
      if (d > kSmoothRadius) continue;
      const RefinedPair& q = refined[size_t(qr) * size_t(width_) + size_t(qc)];
      const double spatial = std::exp(-d * d / kSmoothSigma2);
      double wc = spatial * q.confidence;
      // Neighbours weigh more the further their alpha is from this pixel's, and one with the same
      // alpha adds no colour. The pixel itself is exempt, as its difference of 0 would remove it.
      if (d != 0) wc *= std::fabs(q.alpha - own.alpha);
      for (int k = 0; k < 3; ++k) {
        sumF[k] += wc * q.alpha * q.f[k];
        sumB[k] += wc * (1 - q.alpha) * q.b[k];
      }
      weightF += wc * q.alpha;
      weightB += wc * (1 - q.alpha);
      // Largest at alpha 0.5 and zero for known pixels, so the typical distance between the two
      // colours comes from mixed pixels alone.
      const double wfb = q.confidence * q.alpha * (1 - q.alpha);
      sumFB += wfb * std::sqrt(squaredColourDistance(q.f, q.b));
      weightFB += wfb;
      // A known pixel gets 1 on top of its spatial weight, so it pulls the mean alpha strongly
      // even at the window's edge.
      const double wa = q.confidence * spatial + (isKnown(level(qr, qc)) ? 1.0 : 0.0);
      sumAlpha += wa * q.alpha;
      weightAlpha += wa;
    }
  }
  double f[3];
  double b[3];
  for (int k = 0; k < 3; ++k) {
    // The addend is this small so that it prevents 0 / 0 without swamping sums made of very low
    // confidences.
    f[k] = std::clamp(sumF[k] / (weightF + 1e-200), 0.0, 255.0);
    b[k] = std::clamp(sumB[k] / (weightB + 1e-200), 0.0, 255.0);
  }
  const double dfb = sumFB / (weightFB + 1e-200);
  const double meanAlpha = sumAlpha / (weightAlpha + 1e-200);
  double pixel[3];
  loadColour(colour(r, c), pixel);
  // dfb is 0 when the window has no mixed pixel. The ratio is then infinite or not a number, and
  // both cases end as 1 below.
  const double ratio = std::sqrt(squaredColourDistance(f, b)) / dfb;
  const double confidence =
      (std::isnan(ratio) ? 1.0 : std::min(1.0, ratio)) * std::exp(-10 * chromaticDistortion(pixel, f, b));
  // The less the smoothed colours can be relied on, the more the mean alpha counts: confidence
  // 0.8, estimate 0.9 and mean 0.5 give 0.72 + 0.10 = 0.82, stored as 209 because the conversion
  // truncates.
  const double alpha =
      confidence * alphaEstimate(pixel, f, b) + (1 - confidence) * std::clamp(meanAlpha, 0.0, 1.0);
  alpha_[size_t(r) * size_t(width_) + size_t(c)] = static_cast<int32_t>(alpha * 255);
}
