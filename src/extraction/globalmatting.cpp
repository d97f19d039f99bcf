/*
 * Estimates opacity, foreground colour and confidence for the unknown pixels of a trimap by
 * finding each one a pair of known foreground and background pixels that explains its colour.
 * globalMatting checks the input, lets GlobalSampler::run search and then has writeOutputs fill
 * the maps. The search gathers known pixels along the unknown band and at random, sorts them by
 * brightness and gives each unknown pixel a random pair. Ten rounds then alternate between trying
 * the neighbours' pairs and trying random index offsets, keeping a pair only when it costs less.
 * Pairs are stored as indexes into the sorted lists, so those lists must not change once the pairs
 * exist.
 */
#include "extraction/globalmatting.h"

#include <nanoflann.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/foundation/Log.h"

namespace {

// Only these exact values count. A pixel of any other level gives no sample, is not solved and
// keeps the zeros that globalMatting puts in the outputs.
constexpr uint8_t kBackground = 0;
constexpr uint8_t kUnknown = 128;
constexpr uint8_t kForeground = 255;
constexpr int kIterations = 10;

// The best pair so far for one unknown pixel. The distances are those to the nearest sample on
// each side, not to the chosen ones; they stay fixed after initialise() and scale the cost.
struct SamplePair {
  int fgIndex = 0;
  int bgIndex = 0;
  float fgDistance = 0;
  float bgDistance = 0;
  float cost = 0;
  float alpha = 0;
};

// The sample positions as a nanoflann data set; double coordinates keep the
// squared integer distances exact.
struct PointCloud {
  // Held by reference: the vector must outlive the tree and stay unchanged while it is searched.
  const std::vector<cv::Point>& points;
  size_t kdtree_get_point_count() const { return points.size(); }
  double kdtree_get_pt(size_t index, size_t dim) const {
    return dim == 0 ? points[index].x : points[index].y;
  }
  // Returning false tells nanoflann to compute the bounding box from the points itself.
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

using PointTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PointCloud>,
                                                      PointCloud, 2, size_t>;

// rand() of the method: 31-bit draws. The shuffle has a generator of its own.
class Draws {
 public:
  // Two generators from one seed keep the shuffle from shifting the sequence that next() gives. A
  // fixed seed repeats both.
  explicit Draws(uint64_t seed) : draws_(seed), shuffle_(seed ^ 0x9E3779B97F4A7C15ull) {}
  uint32_t next() { return draws_() >> 1; }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    // Forward Fisher–Yates: position i receives a random item from those not yet placed. Writing
    // the condition as i + 1 < size also covers an empty vector, where size − 1 would wrap around.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      std::uniform_int_distribution<size_t> pick(0, items.size() - i - 1);
      const size_t j = pick(shuffle_);
      if (j != 0) std::swap(items[i], items[i + j]);
    }
  }

 private:
  std::mt19937 draws_;
  std::mt19937_64 shuffle_;
};

[[noreturn]] void badArgument(const char* message) {
  cv::error(cv::Error::StsBadArg, message, "globalMatting", __FILE__, __LINE__);
  std::abort();  // cv::error never returns
}

// The at<> calls below rely on these types, and the trimap is read at the image's coordinates, so
// the sizes must match.
void checkArguments(const cv::Mat& image, const cv::Mat& trimap) {
  if (image.data == nullptr || image.empty()) badArgument("image is empty");
  if (image.type() != CV_8UC3) badArgument("image mush have CV_8UC3 type");
  if (trimap.data == nullptr || trimap.empty()) badArgument("trimap is empty");
  if (trimap.type() != CV_8UC1) badArgument("trimap mush have CV_8UC1 type");
  if (image.size() != trimap.size()) badArgument("image and trimap mush have same size");
}

// The bytes are summed as int, so the result runs from 0 to 765 without wrapping: (200, 100, 50)
// gives 350.
int intensity(const cv::Mat& image, const cv::Point& p) {
  const cv::Vec3b& c = image.at<cv::Vec3b>(p);
  return c[0] + c[1] + c[2];
}

// Known pixels of `level` with a 4-neighbour in the unknown band; the
// outermost ring is never visited.
std::vector<cv::Point> boundarySet(const cv::Mat& trimap, uint8_t level) {
  // Leaving out the border keeps the four neighbour reads inside the trimap; with fewer than three
  // rows or columns the result is empty.
  std::vector<cv::Point> points;
  for (int x = 1; x < trimap.cols - 1; ++x) {
    for (int y = 1; y < trimap.rows - 1; ++y) {
      if (trimap.at<uint8_t>(y, x) != level) continue;
      if (trimap.at<uint8_t>(y - 1, x) == kUnknown || trimap.at<uint8_t>(y + 1, x) == kUnknown ||
          trimap.at<uint8_t>(y, x - 1) == kUnknown || trimap.at<uint8_t>(y, x + 1) == kUnknown) {
        points.push_back({x, y});
      }
    }
  }
  return points;
}

// Only the distance is used, not the index found. Samples are known pixels and p is unknown, so
// they never coincide and the result is at least 1, which lets scorePair divide by it.
float nearestDistance(const PointTree* tree, const cv::Point& p) {
  if (!tree) return std::sqrt(2147483648.0f);
  const double query[2] = {double(p.x), double(p.y)};
  size_t index = 0;
  double squared = 0;
  tree->knnSearch(query, 1, &index, &squared);
  return std::sqrt(static_cast<float>(squared));
}

struct PairScore {
  float alpha;
  float cost;
};

// Alpha is the position of c projected onto the line from b to f, clamped to its ends. For c =
// 100, f = 200, b = 0 in all channels it is 60000 / 120000 = 0.5, with no colour error. The small
// term avoids 0 / 0 when f equals b, where alpha becomes 0.
PairScore scorePair(const cv::Vec3b& c, const cv::Vec3b& f, const cv::Vec3b& b, const cv::Point& p,
                    const cv::Point& fp, const cv::Point& bp, const SamplePair& own) {
  float dot = 0;
  float norm = 0;
  for (int k = 0; k < 3; ++k) {
    const float fb = float(f[k]) - float(b[k]);
    dot += (float(c[k]) - float(b[k])) * fb;
    norm += fb * fb;
  }
  const float alpha = std::clamp(dot / (1e-6f + norm), 0.0f, 1.0f);
  float colourCost = 0;
  for (int k = 0; k < 3; ++k) {
    const float d = float(c[k]) - (alpha * float(f[k]) + (1 - alpha) * float(b[k]));
    colourCost += d * d;
  }
  const auto length = [](const cv::Point& from, const cv::Point& to) {
    const float dx = float(from.x - to.x);
    const float dy = float(from.y - to.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  // Each distance is relative to the nearest sample on that side, so a sample 6 away where the
  // nearest is 2 away adds 3. Each of the two terms is about 1 at best.
  const float cost = std::sqrt(colourCost) + length(p, fp) / own.fgDistance + length(p, bp) / own.bgDistance;
  return {alpha, cost};
}

// Keeps references to both images, so they must outlive it. writeOutputs reads the lists and pairs
// that run() leaves behind.
class GlobalSampler {
 public:
  GlobalSampler(const cv::Mat& image, const cv::Mat& trimap, uint64_t seed)
      : image_(image), trimap_(trimap), draws_(seed), samples_(size_t(image.rows) * size_t(image.cols)) {}

  // False when unknown pixels exist but no sample on either side.
  bool run() {
    foreground_ = boundarySet(trimap_, kForeground);
    background_ = boundarySet(trimap_, kBackground);
    // Needs the boundary sets first, as their size decides the number of draws, and must come
    // before the sorting so that the random samples are ordered too.
    addRandomSamples();
    sortByIntensity(foreground_);
    sortByIntensity(background_);
    // Without unknown pixels there is nothing to search, so missing samples are no failure.
    if (!hasUnknown()) return true;
    // With one side empty the search is skipped but still succeeds; writeOutputs then fills the
    // unknown pixels from the side that exists.
    if (foreground_.empty() || background_.empty()) return !(foreground_.empty() && background_.empty());
    initialise();
    std::vector<cv::Point> pixels;
    pixels.reserve(samples_.size());
    for (int y = 0; y < image_.rows; ++y) {
      for (int x = 0; x < image_.cols; ++x) pixels.push_back({x, y});
    }
    for (int i = 0; i < kIterations; ++i) {
      // A new order each round keeps pairs from spreading in one fixed scan direction.
      draws_.shuffle(pixels);
      propagate(pixels);
      randomSearch();
    }
    return true;
  }

  // The three maps must already have the image's size and the types written here; globalMatting
  // allocates them.
  void writeOutputs(cv::Mat& foreground, cv::Mat& alpha, cv::Mat& confidence) const {
    const bool oneSided = foreground_.empty() || background_.empty();
    for (int y = 0; y < image_.rows; ++y) {
      for (int x = 0; x < image_.cols; ++x) {
        const uint8_t level = trimap_.at<uint8_t>(y, x);
        if (level == kBackground) {
          alpha.at<uint8_t>(y, x) = 0;
          confidence.at<uint8_t>(y, x) = 255;
          foreground.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
        } else if (level == kForeground) {
          alpha.at<uint8_t>(y, x) = 255;
          confidence.at<uint8_t>(y, x) = 255;
          foreground.at<cv::Vec3b>(y, x) = image_.at<cv::Vec3b>(y, x);
        } else if (level == kUnknown && oneSided) {
          // Only one side has samples: the pixel belongs to it, without confidence.
          const bool front = !foreground_.empty();
          alpha.at<uint8_t>(y, x) = front ? 255 : 0;
          confidence.at<uint8_t>(y, x) = 0;
          foreground.at<cv::Vec3b>(y, x) = front ? image_.at<cv::Vec3b>(y, x) : cv::Vec3b(0, 0, 0);
        } else if (level == kUnknown) {
          const SamplePair& s = sample(x, y);
          // The conversion truncates, so an alpha of 0.5 is stored as 127.
          alpha.at<uint8_t>(y, x) = static_cast<uint8_t>(255 * s.alpha);
          // Falls with cost: a perfect colour match using the nearest sample on each side costs 2
          // and gives 255 · exp(−1/3), stored as 182.
          confidence.at<uint8_t>(y, x) = static_cast<uint8_t>(255 * std::exp(-s.cost / 6));
          foreground.at<cv::Vec3b>(y, x) = image_.at<cv::Vec3b>(foreground_[size_t(s.fgIndex)]);
        }
      }
    }
  }

 private:
  SamplePair& sample(int x, int y) { return samples_[size_t(y) * size_t(image_.cols) + size_t(x)]; }
  const SamplePair& sample(int x, int y) const {
    return samples_[size_t(y) * size_t(image_.cols) + size_t(x)];
  }
  bool unknown(int x, int y) const { return trimap_.at<uint8_t>(y, x) == kUnknown; }
  bool hasUnknown() const { return cv::countNonZero(trimap_ == kUnknown) > 0; }

  void addRandomSamples() {
    // The count is taken before the loop because the lists grow inside it. Draws that hit neither
    // known level are dropped, and a pixel may enter a list more than once.
    const size_t count = foreground_.size() + background_.size();
    for (size_t i = 0; i < count; ++i) {
      const int x = static_cast<int>(draws_.next() % uint32_t(image_.cols));
      const int y = static_cast<int>(draws_.next() % uint32_t(image_.rows));
      const uint8_t level = trimap_.at<uint8_t>(y, x);
      if (level == kBackground) background_.push_back({x, y});
      if (level == kForeground) foreground_.push_back({x, y});
    }
  }

  // Places samples of similar brightness at nearby indexes, which gives the shrinking index
  // offsets in randomSearch their meaning.
  void sortByIntensity(std::vector<cv::Point>& points) const {
    std::sort(points.begin(), points.end(), [this](const cv::Point& a, const cv::Point& b) {
      return intensity(image_, a) < intensity(image_, b);
    });
  }

  // Both lists must be non-empty, since the draws are reduced modulo their sizes.
  void initialise() {
    std::vector<cv::Point> unknownPixels;
    for (int y = 0; y < image_.rows; ++y) {
      for (int x = 0; x < image_.cols; ++x) {
        if (!unknown(x, y)) continue;
        SamplePair& s = sample(x, y);
        s.fgIndex = static_cast<int>(draws_.next() % uint32_t(foreground_.size()));
        s.bgIndex = static_cast<int>(draws_.next() % uint32_t(background_.size()));
        // The highest possible cost lets the first scored pair win, so the random pair's own cost
        // is not needed yet.
        s.cost = std::numeric_limits<float>::max();
        unknownPixels.push_back({x, y});
      }
    }
    const PointCloud fgCloud{foreground_};
    const PointCloud bgCloud{background_};
    const nanoflann::KDTreeSingleIndexAdaptorParams params(10);
    PointTree fgTree(2, fgCloud, params);
    PointTree bgTree(2, bgCloud, params);
    // The random draws were made serially above, so the threads do not affect them. Each index
    // writes only its own pixel's pair, and the trees are only read.
    cv::parallel_for_(cv::Range(0, static_cast<int>(unknownPixels.size())), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) {
        const cv::Point& p = unknownPixels[size_t(i)];
        SamplePair& s = sample(p.x, p.y);
        s.fgDistance = nearestDistance(&fgTree, p);
        s.bgDistance = nearestDistance(&bgTree, p);
      }
    });
  }

  bool insideImage(const cv::Point& p, const char* side) const {
    if (p.x >= 0 && p.y >= 0 && p.x < image_.cols && p.y < image_.rows) return true;
    plat::logError("Global Matting {} out of bound ({} {}) of ({} {})", side, p.x, p.y, image_.cols,
                   image_.rows);
    return false;
  }

  // Takes the pair when it is cheaper at p.
  void tryPair(const cv::Point& p, int fgIndex, int bgIndex) {
    SamplePair& own = sample(p.x, p.y);
    const cv::Point& fp = foreground_[size_t(fgIndex)];
    const cv::Point& bp = background_[size_t(bgIndex)];
    const PairScore score = scorePair(image_.at<cv::Vec3b>(p), image_.at<cv::Vec3b>(fp),
                                      image_.at<cv::Vec3b>(bp), p, fp, bp, own);
    // The strict comparison keeps the current pair on a tie, and a pixel's cost never rises.
    if (score.cost < own.cost) {
      own.cost = score.cost;
      own.alpha = score.alpha;
      own.fgIndex = fgIndex;
      own.bgIndex = bgIndex;
    }
  }

  // The 3 × 3 window includes p itself, which is how its initial random pair gets scored. Updates
  // take effect at once, so a good pair can travel several pixels within one pass.
  void propagate(const std::vector<cv::Point>& pixels) {
    for (const cv::Point& p : pixels) {
      if (!unknown(p.x, p.y)) continue;
      for (int y = p.y - 1; y <= p.y + 1; ++y) {
        for (int x = p.x - 1; x <= p.x + 1; ++x) {
          if (x < 0 || y < 0 || x >= image_.cols || y >= image_.rows || !unknown(x, y)) continue;
          const SamplePair& neighbour = sample(x, y);
          const bool fgInside = insideImage(foreground_[size_t(neighbour.fgIndex)], "fp");
          const bool bgInside = insideImage(background_[size_t(neighbour.bgIndex)], "bp");
          if (fgInside && bgInside) tryPair(p, neighbour.fgIndex, neighbour.bgIndex);
        }
      }
    }
  }

  // Tries offsets from the current pair within a radius that halves each step and stops before it
  // falls below 1: with w = 10 the radii are 10, 5, 2.5 and 1.25.
  void randomSearch() {
    const size_t w = std::max(foreground_.size(), background_.size());
    if (w == 0) return;
    for (int y = 0; y < image_.rows; ++y) {
      for (int x = 0; x < image_.cols; ++x) {
        if (!unknown(x, y)) continue;
        for (int k = 0;; ++k) {
          const float radius = float(w) * std::ldexp(1.0f, -k);
          const int di = static_cast<int>(float(draws_.next()) * 0x1p-31f * radius);
          const int dj = static_cast<int>(float(draws_.next()) * 0x1p-31f * radius);
          // Read again at each step, so the narrower steps start from a pair that was just
          // accepted.
          const SamplePair& s = sample(x, y);
          const size_t fgIndex = size_t(s.fgIndex) + size_t(di);
          const size_t bgIndex = size_t(s.bgIndex) + size_t(dj);
          // Both indexes must be in range; otherwise the step is skipped, though its two draws are
          // used up.
          if (fgIndex < foreground_.size() && bgIndex < background_.size()) {
            tryPair({x, y}, static_cast<int>(fgIndex), static_cast<int>(bgIndex));
          }
          if (float(w) * std::ldexp(1.0f, -(k + 1)) < 1.0f) break;
        }
      }
    }
  }

  const cv::Mat& image_;
  const cv::Mat& trimap_;
  Draws draws_;
  std::vector<SamplePair> samples_;
  std::vector<cv::Point> foreground_;
  std::vector<cv::Point> background_;
};

// Used when the caller gives no seed, so such runs may differ from one another.
uint64_t clockSeed() {
  return static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

// A failed check or search raises a cv::Exception before foreground and alpha are assigned, so the
// caller's maps stay as they were. confidence may be null.
void globalMatting(const cv::Mat& image, const cv::Mat& trimap, cv::Mat& foreground, cv::Mat& alpha,
                   cv::Mat* confidence, std::optional<uint64_t> seed) {
  checkArguments(image, trimap);
  GlobalSampler sampler(image, trimap, seed.value_or(clockSeed()));
  if (!sampler.run()) {
    cv::error(cv::Error::StsError, "no foreground or background sample for the unknown pixels",
              "globalMatting", __FILE__, __LINE__);
  }
  cv::Mat confidenceMap = cv::Mat::zeros(image.size(), CV_8UC1);
  // The sampler still reads image and trimap through references in writeOutputs, so foreground and
  // alpha must not be the same Mat objects as those inputs.
  foreground = cv::Mat::zeros(image.size(), CV_8UC3);
  alpha = cv::Mat::zeros(image.size(), CV_8UC1);
  sampler.writeOutputs(foreground, alpha, confidenceMap);
  if (confidence) *confidence = confidenceMap;
}
