#include "io/export/oZPSDPackedChannel.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

#include "core/oZImage.h"
#include "io/export/oZPSDWriter.h"

namespace {

constexpr int kRowsPerTask = 16;

}  // namespace

oZPSDPackedChannel oZPSDPackedChannel::pack(const oZImage& image, int byteIndex) {
  oZPSDPackedChannel packed;
  const auto width = static_cast<std::size_t>(image.width());
  const int height = image.height();
  packed.slotSize_ = oZPSDWriter::maxPackedLength(width);
  packed.rowLengths_.assign(static_cast<std::size_t>(height), 0);
  packed.rows_.resize(packed.slotSize_ * static_cast<std::size_t>(height));

  std::atomic<int> nextRow{0};
  const auto work = [&] {
    std::vector<std::uint8_t> plane(width);
    for (int first = nextRow.fetch_add(kRowsPerTask); first < height;
         first = nextRow.fetch_add(kRowsPerTask)) {
      for (int y = first; y < std::min(height, first + kRowsPerTask); ++y) {
        const std::uint8_t* pixel = image.pixelArray() + static_cast<std::size_t>(y) * width * 4 + byteIndex;
        for (std::size_t x = 0; x < width; ++x) plane[x] = pixel[x * 4];
        const auto row = static_cast<std::size_t>(y);
        packed.rowLengths_[row] = static_cast<std::uint16_t>(
            oZPSDWriter::packBitsDstN(plane.data(), packed.rows_.data() + row * packed.slotSize_, width));
      }
    }
  };
  const int tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
  const int threads =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(1, tasks));
  {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  packed.packedBytes_ =
      std::accumulate(packed.rowLengths_.begin(), packed.rowLengths_.end(), std::uint64_t{0});
  return packed;
}

void oZPSDPackedChannel::writeRowLengths(oZPSDWriter& writer) const {
  for (const std::uint16_t length : rowLengths_) writer.writeInt16(length);
}

void oZPSDPackedChannel::writeRows(oZPSDWriter& writer) const {
  for (std::size_t y = 0; y < rowLengths_.size(); ++y)
    writer.writeCharsLength(rows_.data() + y * slotSize_, rowLengths_[y]);
}
