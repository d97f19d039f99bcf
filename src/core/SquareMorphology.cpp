#include "core/SquareMorphology.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/RowBands.h"
#include "platform/foundation/Log.h"

namespace squaremorphology {
namespace {

// Output rows worked at a time: with k up to 50 and 4096 columns, a chunk's
// rows and its column runs stay within a core's second-level cache.
constexpr int kChunkRows = 32;

template <bool Dilate>
inline uint8_t pick(uint8_t a, uint8_t b) {
  if constexpr (Dilate) {
    return std::max(a, b);
  } else {
    return std::min(a, b);
  }
}

// The value a missing pixel stands for: it never wins.
template <bool Dilate>
constexpr uint8_t kNeutral = Dilate ? 0 : 255;

template <bool Dilate>
void pickRows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) out[x] = pick<Dilate>(a[x], b[x]);
}

// One band's worker; its buffers belong to the calling thread and are kept
// for the next call.
template <bool Dilate, class RowWriter>
class BandWorker {
 public:
  BandWorker(const cv::Mat& mask, int k, const RowWriter& write)
      : mask_(mask), k_(k), width_(mask.cols), ringRows_(kChunkRows + k - 1), write_(write) {
    const size_t width = size_t(width_), padded = size_t(width_ + k - 1);
    buffers().resize(2 * padded + size_t(ringRows_ + kChunkRows + 4) * width);
    uint8_t* next = buffers().data();
    for (uint8_t** part : {&padA_, &padB_}) {
      *part = next;
      next += padded;
    }
    ring_ = next;
    columnSuffix_ = ring_ + size_t(ringRows_) * width;
    scratch_ = columnSuffix_ + size_t(kChunkRows) * width;
  }

  void rows(int first, int end) {
    // Ring index T holds the row run of image row T - k / 2.
    nextRun_ = first;
    for (int start = first; start < end; start += kChunkRows) chunk(start, std::min(end, start + kChunkRows));
  }

 private:
  static std::vector<uint8_t>& buffers() {
    thread_local std::vector<uint8_t> storage;
    return storage;
  }
  uint8_t* ringRow(int index) const { return ring_ + size_t(index % ringRows_) * size_t(width_); }

  // The max (min) of each run of k pixels of image row `y`, anchored at k / 2.
  void rowRuns(int y, uint8_t* out) {
    if (y < 0 || y >= mask_.rows) {
      std::memset(out, kNeutral<Dilate>, size_t(width_));
      return;
    }
    const int before = k_ / 2, padded = width_ + k_ - 1;
    uint8_t* a = padA_;
    uint8_t* b = padB_;
    std::memset(a, kNeutral<Dilate>, size_t(before));
    std::memcpy(a + before, mask_.ptr<uint8_t>(y), size_t(width_));
    std::memset(a + before + width_, kNeutral<Dilate>, size_t(k_ - 1 - before));
    // a[x] covers [x, x + span) for x < padded + 1 - span.
    int span = 1;
    while (2 * span <= k_) {
      pickRows<Dilate>(a, a + span, b, padded + 1 - 2 * span);
      std::swap(a, b);
      span *= 2;
    }
    pickRows<Dilate>(a, a + (k_ - span), out, width_);
  }

  // Output rows [start, end): each the max (min) of the k row runs from
  // T = y to y + k - 1. Blocks of k from the chunk's first run: a suffix
  // within its block for the window's start and a prefix for its end.
  void chunk(int start, int end) {
    const int rows = end - start, runs = rows + k_ - 1;
    for (; nextRun_ < start + runs; ++nextRun_) rowRuns(nextRun_ - k_ / 2, ringRow(nextRun_));
    const auto run = [&](int t) { return ringRow(start + t); };
    const auto scratch = [&](int index) { return scratch_ + size_t(index) * size_t(width_); };
    const auto suffix = [&](int t) { return columnSuffix_ + size_t(t) * size_t(width_); };
    // Suffixes past the chunk's rows only lead into the ones kept.
    const int last = std::min(runs - 1, (rows - 1) / k_ * k_ + k_ - 1);
    const uint8_t* after = nullptr;
    for (int t = last; t >= 0; --t) {
      const bool blockEnd = t == last || (t + 1) % k_ == 0;
      if (t >= rows && blockEnd) {
        after = run(t);
        continue;
      }
      uint8_t* out = t < rows ? suffix(t) : scratch(t % 2);
      if (blockEnd) {
        std::memcpy(out, run(t), size_t(width_));
      } else {
        pickRows<Dilate>(after, run(t), out, width_);
      }
      after = out;
    }
    const uint8_t* from = nullptr;
    for (int t = 0; t < runs; ++t) {
      if (t % k_ == 0) {
        from = run(t);
      } else {
        uint8_t* out = scratch(2 + t % 2);
        pickRows<Dilate>(from, run(t), out, width_);
        from = out;
      }
      if (t >= k_ - 1) write_(start + t - (k_ - 1), suffix(t - (k_ - 1)), from);
    }
  }

  const cv::Mat& mask_;
  const int k_;
  const int width_;
  const int ringRows_;
  const RowWriter& write_;
  int nextRun_ = 0;
  uint8_t* padA_ = nullptr;
  uint8_t* padB_ = nullptr;
  uint8_t* ring_ = nullptr;
  uint8_t* columnSuffix_ = nullptr;
  // Two rows for suffixes past the chunk, two for the running prefix.
  uint8_t* scratch_ = nullptr;
};

template <bool Dilate, class RowWriter>
void inBands(const cv::Mat& mask, int k, const RowWriter& write) {
  rowbands::forEachRowBand(
      mask.rows, [&](int first, int end) { BandWorker<Dilate, RowWriter>(mask, k, write).rows(first, end); });
}

template <class RowWriter>
void run(const cv::Mat& mask, int k, bool dilate, const RowWriter& write) {
  if (dilate) {
    inBands<true>(mask, k, write);
  } else {
    inBands<false>(mask, k, write);
  }
}

bool usable(const cv::Mat& mask, int k, const char* caller) {
  if (mask.type() == CV_8UC1 && k >= 1 && !mask.empty()) return true;
  plat::logError("{}: a {} x {} mask of type {} with a kernel of {} is not worked", caller, mask.cols,
                 mask.rows, mask.type(), k);
  return false;
}

}  // namespace

void apply(const cv::Mat& mask, cv::Mat& destination, int k, bool dilate) {
  if (!usable(mask, k, "squaremorphology::apply")) return;
  destination.create(mask.size(), CV_8UC1);
  const int width = mask.cols;
  run(mask, k, dilate, [&destination, width, dilate](int y, const uint8_t* suffix, const uint8_t* prefix) {
    uint8_t* out = destination.ptr<uint8_t>(y);
    // A local bound: the stores could otherwise change it, as far as the
    // compiler knows, and the loop would not be vectorised.
    const int count = width;
    if (dilate) {
      for (int x = 0; x < count; ++x) out[x] = std::max(suffix[x], prefix[x]);
    } else {
      for (int x = 0; x < count; ++x) out[x] = std::min(suffix[x], prefix[x]);
    }
  });
}

void applyIntoAlpha(const cv::Mat& mask, cv::Mat& rgba, int k, bool dilate) {
  if (!usable(mask, k, "squaremorphology::applyIntoAlpha")) return;
  if (rgba.type() != CV_8UC4 || rgba.size() != mask.size()) {
    plat::logError("squaremorphology::applyIntoAlpha: {} x {} pixels of type {} for a {} x {} mask",
                   rgba.cols, rgba.rows, rgba.type(), mask.cols, mask.rows);
    return;
  }
  // The alpha byte of a pixel read as one little- or big-endian word.
  using Word [[gnu::may_alias]] = uint32_t;
  constexpr int kShift = std::endian::native == std::endian::little ? 24 : 0;
  constexpr uint32_t kColour = ~(uint32_t(0xff) << kShift);
  const int width = mask.cols;
  run(mask, k, dilate, [&rgba, width, dilate](int y, const uint8_t* suffix, const uint8_t* prefix) {
    auto* out = reinterpret_cast<Word*>(rgba.ptr<uint8_t>(y));
    const int count = width;
    if (dilate) {
      for (int x = 0; x < count; ++x)
        out[x] = (out[x] & kColour) | (uint32_t(std::max(suffix[x], prefix[x])) << kShift);
    } else {
      for (int x = 0; x < count; ++x)
        out[x] = (out[x] & kColour) | (uint32_t(std::min(suffix[x], prefix[x])) << kShift);
    }
  });
}

}  // namespace squaremorphology
