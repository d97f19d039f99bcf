#include "core/StackBlur.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace core {
namespace {

// The published StackBlur tables: for each radius r, multiplier M and shift S
// with M / 2^S just above 1 / (r + 1)^2, M in (256, 512].
struct DivisionTables {
  std::array<uint32_t, StackBlur::kMaxTableRadius + 1> multipliers{};
  std::array<int, StackBlur::kMaxTableRadius + 1> shifts{};
};

constexpr DivisionTables makeDivisionTables() {
  DivisionTables tables;
  for (uint64_t r = 0; r <= StackBlur::kMaxTableRadius; ++r) {
    const uint64_t divisor = (r + 1) * (r + 1);
    int s = 0;
    while (((uint64_t{1} << (s + 1)) + divisor - 1) / divisor <= 512) ++s;
    tables.multipliers[r] = static_cast<uint32_t>(((uint64_t{1} << s) + divisor - 1) / divisor);
    tables.shifts[r] = s;
  }
  return tables;
}

constexpr DivisionTables kTables = makeDivisionTables();

static_assert(kTables.multipliers[0] == 512 && kTables.multipliers[2] == 456 &&
              kTables.multipliers[4] == 328 && kTables.multipliers[6] == 335 &&
              kTables.multipliers[8] == 405 && kTables.multipliers[254] == 259);
static_assert(kTables.shifts[0] == 9 && kTables.shifts[1] == 11 && kTables.shifts[2] == 12 &&
              kTables.shifts[4] == 13 && kTables.shifts[6] == 14 && kTables.shifts[8] == 15 &&
              kTables.shifts[254] == 24);

constexpr bool productsFitIn32Bits() {
  for (uint64_t r = 0; r <= StackBlur::kMaxTableRadius; ++r) {
    if (255 * (r + 1) * (r + 1) * kTables.multipliers[r] > 0xFFFFFFFFull) return false;
  }
  return true;
}
// Lets the table variant multiply in 32 bits, which vectorises well.
static_assert(productsFitIn32Bits());

struct TableDivider {
  using Sum = uint32_t;
  uint32_t multiplier;
  uint32_t shift;
  uint8_t operator()(Sum sum) const { return static_cast<uint8_t>((sum * multiplier) >> shift); }
};

struct ExactDivider {
  using Sum = uint64_t;
  uint64_t divisor;
  uint8_t operator()(Sum sum) const { return static_cast<uint8_t>(sum / divisor); }
};

// Where the blurred bytes sit in a pixel.
template <int Stride, int First, int Count>
struct Layout {
  static constexpr int kStride = Stride;
  static constexpr int kFirst = First;
  static constexpr int kCount = Count;
};

// Clang (up to 17 at least) cannot clone function templates per target; its
// builds keep the default code path.
#if defined(__clang__)
#define STACKBLUR_TARGET_CLONES
#else
#define STACKBLUR_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// One step of the window down every lane of a row: writes the outputs of row
// y and moves the sums to row y + 1. `leaving` is the row that drops out at the
// top (as it was before blurring), `entering` the row that comes in at the
// bottom and `next` the row that becomes the centre. Cloned for AVX2, where
// the lanes run eight at a time.
template <typename L, typename Divider>
STACKBLUR_TARGET_CLONES void stepRow(uint8_t* __restrict row, const uint8_t* __restrict leaving,
                                     const uint8_t* __restrict entering, const uint8_t* __restrict next,
                                     typename Divider::Sum* __restrict sum,
                                     typename Divider::Sum* __restrict in,
                                     typename Divider::Sum* __restrict out, int width, Divider divide) {
  for (int x = 0; x < width; ++x) {
    const int p = x * L::kStride + L::kFirst;
    const int k = x * L::kCount;
    for (int c = 0; c < L::kCount; ++c) {
      row[p + c] = divide(sum[k + c]);
      sum[k + c] -= out[k + c];
      out[k + c] -= leaving[p + c];
      in[k + c] += entering[p + c];
      sum[k + c] += in[k + c];
      out[k + c] += next[p + c];
      in[k + c] -= next[p + c];
    }
  }
}

// Columns are blurred all together, one row at a time, so that memory is read
// in order and the lanes vectorise; the rows that the window still needs after
// they have been overwritten are kept in a ring of at most r + 1 rows.
template <typename L, typename Divider>
void blurColumns(uint8_t* pixels, int width, int height, int radius, Divider divide) {
  using Sum = typename Divider::Sum;
  const size_t rowBytes = static_cast<size_t>(width) * L::kStride;
  const size_t lanes = static_cast<size_t>(width) * L::kCount;
  auto imageRow = [&](int y) { return pixels + rowBytes * static_cast<size_t>(y); };
  auto laneByte = [](const uint8_t* row, size_t lane) {
    return row[lane / L::kCount * L::kStride + L::kFirst + lane % L::kCount];
  };

  // The windows around row 0 (weights 1 .. r + 1 over the rows above, all
  // row 0, then r .. 1 over rows 1 .. r, repeating the last row past the end).
  const auto r = static_cast<Sum>(radius);
  std::vector<Sum> sum(lanes);
  std::vector<Sum> in(lanes, 0);
  std::vector<Sum> out(lanes);
  for (size_t k = 0; k < lanes; ++k) {
    const Sum first = laneByte(imageRow(0), k);
    sum[k] = first * ((r + 1) * (r + 2) / 2);
    out[k] = first * (r + 1);
  }
  const Sum explicitRows = std::min<Sum>(r, static_cast<Sum>(height - 1));
  for (Sum y = 1; y <= explicitRows; ++y) {
    const uint8_t* row = imageRow(static_cast<int>(y));
    for (size_t k = 0; k < lanes; ++k) {
      const Sum v = laneByte(row, k);
      in[k] += v;
      sum[k] += v * (r + 1 - y);
    }
  }
  if (const Sum tail = r - explicitRows; tail > 0) {
    const uint8_t* row = imageRow(height - 1);
    for (size_t k = 0; k < lanes; ++k) {
      const Sum last = laneByte(row, k);
      in[k] += last * tail;
      sum[k] += last * (tail * (tail + 1) / 2);
    }
  }

  const int ringRows = std::min(radius + 1, height);
  std::vector<uint8_t> ring(rowBytes * static_cast<size_t>(ringRows));
  auto ringRow = [&](int y) { return ring.data() + rowBytes * static_cast<size_t>(y % ringRows); };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = imageRow(y);
    std::memcpy(ringRow(y), row, rowBytes);
    const uint8_t* leaving = ringRow(std::max(y - radius, 0));
    // Only the last row can be its own successor; it is read from the ring.
    const int enteringY = std::min(y + radius + 1, height - 1);
    const uint8_t* entering = enteringY > y ? imageRow(enteringY) : ringRow(enteringY);
    const int nextY = std::min(y + 1, height - 1);
    const uint8_t* next = nextY > y ? imageRow(nextY) : ringRow(nextY);
    stepRow<L>(row, leaving, entering, next, sum.data(), in.data(), out.data(), width, divide);
  }
}

// Rows taken together in the horizontal pass.
constexpr int kStripRows = 32;

// Columns per block of the strip transposition, so that both sides of the
// copy stay in the first-level cache.
constexpr int kTransposeBlock = 64;

// Copies `rows` rows of `width` pixels into `transposed` (width rows of `rows`
// pixels), or back when `back` is set.
template <typename L>
void transposeStrip(uint8_t* strip, size_t rowBytes, int width, int rows, uint8_t* transposed, bool back) {
  const size_t transposedRowBytes = static_cast<size_t>(rows) * L::kStride;
  for (int left = 0; left < width; left += kTransposeBlock) {
    const int right = std::min(left + kTransposeBlock, width);
    for (int y = 0; y < rows; ++y) {
      uint8_t* imageRow = strip + rowBytes * static_cast<size_t>(y);
      uint8_t* column = transposed + static_cast<size_t>(y) * L::kStride;
      for (int x = left; x < right; ++x) {
        uint8_t* pixel = imageRow + static_cast<size_t>(x) * L::kStride;
        uint8_t* cell = column + transposedRowBytes * static_cast<size_t>(x);
        if (back) {
          std::memcpy(pixel, cell, L::kStride);
        } else {
          std::memcpy(cell, pixel, L::kStride);
        }
      }
    }
  }
}

// The horizontal pass is the vertical pass on strips of rows turned on their
// side, which lets it run over many rows at once instead of one long chain of
// dependent sums per row.
template <typename L, typename Divider>
void blurRows(uint8_t* pixels, int width, int height, int radius, Divider divide) {
  const size_t rowBytes = static_cast<size_t>(width) * L::kStride;
  std::vector<uint8_t> transposed(static_cast<size_t>(width) * kStripRows * L::kStride);
  for (int top = 0; top < height; top += kStripRows) {
    const int rows = std::min(kStripRows, height - top);
    uint8_t* strip = pixels + rowBytes * static_cast<size_t>(top);
    transposeStrip<L>(strip, rowBytes, width, rows, transposed.data(), false);
    blurColumns<L>(transposed.data(), rows, width, radius, divide);
    transposeStrip<L>(strip, rowBytes, width, rows, transposed.data(), true);
  }
}

template <typename L, typename Divider>
void blurLayout(uint8_t* pixels, int width, int height, int radius, StackBlur::Passes passes,
                Divider divide) {
  if (passes != StackBlur::Passes::VerticalOnly) blurRows<L>(pixels, width, height, radius, divide);
  if (passes != StackBlur::Passes::HorizontalOnly) blurColumns<L>(pixels, width, height, radius, divide);
}

template <typename Divider>
void blur(uint8_t* pixels, int width, int height, StackBlur::Channels channels, int radius,
          StackBlur::Passes passes, Divider divide) {
  switch (channels) {
    case StackBlur::Channels::RGBOfRGBA:
      return blurLayout<Layout<4, 0, 3>>(pixels, width, height, radius, passes, divide);
    case StackBlur::Channels::RGBAOfRGBA:
      return blurLayout<Layout<4, 0, 4>>(pixels, width, height, radius, passes, divide);
    case StackBlur::Channels::AlphaOfRGBA:
      return blurLayout<Layout<4, 3, 1>>(pixels, width, height, radius, passes, divide);
    case StackBlur::Channels::Single:
      return blurLayout<Layout<1, 0, 1>>(pixels, width, height, radius, passes, divide);
  }
}

bool hasNothingToBlur(const uint8_t* pixels, int width, int height, int radius) {
  return pixels == nullptr || width <= 0 || height <= 0 || radius < 1;
}

}  // namespace

uint32_t StackBlur::multiplier(int radius) {
  return kTables.multipliers[static_cast<size_t>(std::clamp(radius, 0, kMaxTableRadius))];
}

int StackBlur::shift(int radius) {
  return kTables.shifts[static_cast<size_t>(std::clamp(radius, 0, kMaxTableRadius))];
}

void StackBlur::blurWithTable(uint8_t* pixels, int width, int height, Channels channels, int radius,
                              Passes passes) {
  if (hasNothingToBlur(pixels, width, height, radius)) return;
  const int r = std::min(radius, kMaxTableRadius);
  blur(pixels, width, height, channels, r, passes,
       TableDivider{multiplier(r), static_cast<uint32_t>(shift(r))});
}

void StackBlur::blurWithDivision(uint8_t* pixels, int width, int height, Channels channels, int radius,
                                 Passes passes) {
  if (hasNothingToBlur(pixels, width, height, radius)) return;
  const int r = std::min(radius, kMaxDivisionRadius);
  const auto side = static_cast<uint64_t>(r) + 1;
  blur(pixels, width, height, channels, r, passes, ExactDivider{side * side});
}

}  // namespace core
