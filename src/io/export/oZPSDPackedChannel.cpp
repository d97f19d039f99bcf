/*
 * Splits an RGBA image into byte planes and packs them row by row on several threads. pack first
 * sizes every channel's buffers, then its threads claim blocks of rows from one shared counter; a
 * row has its own slot and length entry in each channel, so the threads need no lock. The write
 * methods only read what the last pack left behind.
 */
#include "io/export/oZPSDPackedChannel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <thread>

#include "core/oZImage.h"
#include "io/export/oZPSDWriter.h"

namespace {

constexpr int kRowsPerTask = 16;

// One row of RGBA pixels split into its four byte planes in one pass (a
// loop the compiler turns into vector shuffles).
void deinterleave(const std::uint8_t* pixels, std::size_t width,
                  std::array<std::vector<std::uint8_t>, 4>& planes) {
  std::uint8_t* p0 = planes[0].data();
  std::uint8_t* p1 = planes[1].data();
  std::uint8_t* p2 = planes[2].data();
  std::uint8_t* p3 = planes[3].data();
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* pixel = pixels + x * 4;
    p0[x] = pixel[0];
    p1[x] = pixel[1];
    p2[x] = pixel[2];
    p3[x] = pixel[3];
  }
}

// Colour over white where alpha is below 255, rounded to the nearest.
void matteOverWhite(std::array<std::vector<std::uint8_t>, 4>& planes, std::size_t width) {
  const std::uint8_t* alpha = planes[3].data();
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned a = alpha[x];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      std::uint8_t& value = planes[static_cast<std::size_t>(c)][x];
      // Adding 127 before the division rounds to the nearest: value 100 at alpha 128 gives (12800
      // + 32385 + 127) / 255 = 177, and alpha 0 gives 255 whatever the colour.
      value = static_cast<std::uint8_t>((value * a + 255 * (255 - a) + 127) / 255);
    }
  }
}

}  // namespace

void oZPSDPackedChannel::prepare(std::size_t width, std::size_t height) {
  // A slot has room for the longest a row can pack to, so rows can be packed before any length is
  // known.
  slotSize_ = oZPSDWriter::maxPackedLength(width);
  rowLengths_.assign(height, 0);
  // Every row is written before it is read, so the buffer is not cleared.
  if (capacity_ < slotSize_ * height) {
    rows_ = std::make_unique_for_overwrite<std::uint8_t[]>(slotSize_ * height);
    capacity_ = slotSize_ * height;
  }
}

void oZPSDPackedChannel::pack(const oZImage& image, std::span<const int> byteIndexes,
                              std::vector<oZPSDPackedChannel>& channels, Colour colour) {
  const auto width = static_cast<std::size_t>(image.width());
  const int height = image.height();
  channels.resize(byteIndexes.size());
  for (auto& channel : channels) channel.prepare(width, static_cast<std::size_t>(height));

  std::atomic<int> nextRow{0};
  const auto work = [&] {
    std::array<std::vector<std::uint8_t>, 4> planes;
    for (auto& plane : planes) plane.resize(width);
    // The counter may run past the height: with 40 rows the claims start at 0, 16 and 32, the last
    // covers rows 32 to 39, and a claim of 48 or more ends the thread's loop.
    for (int first = nextRow.fetch_add(kRowsPerTask); first < height;
         first = nextRow.fetch_add(kRowsPerTask)) {
      for (int y = first; y < std::min(height, first + kRowsPerTask); ++y) {
        const auto row = static_cast<std::size_t>(y);
        deinterleave(image.pixelArray() + row * width * 4, width, planes);
        if (colour == Colour::MattedOverWhite) matteOverWhite(planes, width);
        for (std::size_t c = 0; c < channels.size(); ++c) {
          auto& channel = channels[c];
          channel.rowLengths_[row] = static_cast<std::uint16_t>(oZPSDWriter::packBitsDstN(
              planes[static_cast<std::size_t>(byteIndexes[c])].data(), channel.row(row), width));
        }
      }
    }
  };
  const int tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
  // hardware_concurrency may answer 0, and an empty image has no tasks; the bounds still give one
  // thread, the calling one.
  const int threads =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(1, tasks));
  {
    // The jthreads join at the end of this block, so all row lengths are final before they are
    // summed.
    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  for (auto& channel : channels) {
    channel.packedBytes_ =
        std::accumulate(channel.rowLengths_.begin(), channel.rowLengths_.end(), std::uint64_t{0});
  }
}

void oZPSDPackedChannel::writeRowLengths(oZPSDWriter& writer) const {
  for (const std::uint16_t length : rowLengths_) writer.writeInt16(length);
}

// Only the packed part of each slot is written; the bytes after it hold nothing meaningful.
void oZPSDPackedChannel::writeRows(oZPSDWriter& writer) const {
  for (std::size_t y = 0; y < rowLengths_.size(); ++y)
    writer.writeCharsLength(rows_.get() + y * slotSize_, rowLengths_[y]);
}
