/*
 * Streams a layered PSD through one append buffer into a temporary file, then renames it over the
 * target. Sections are emitted in file order, and each image goes through a threaded pack step
 * that fills one shared set of planes, so its lengths and rows must be emitted before the next
 * pack. Lengths not known in time are written as zero, with their file offset and later value
 * queued and filled in once the data is out. A failure clears a sticky flag that later steps carry
 * through to the result.
 */
#include "PsdReferenceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>

#include "core/oZImage.h"
#include "io/export/oZPSDWriter.h"

namespace {

constexpr std::size_t kBufferBytes = std::size_t(8) << 20;

// Blends a colour over white by its alpha, rounding to nearest: colour 100 at alpha 128 gives
// (12800 + 32385 + 127) / 255 = 177.
std::uint8_t matted(std::uint8_t colour, std::uint8_t alpha) {
  return std::uint8_t((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

PsdReferenceWriter::PsdReferenceWriter(std::span<const std::uint8_t> iccProfile)
    : icc_(iccProfile.begin(), iccProfile.end()) {
  // The size check runs after an append, so the buffer can pass the threshold; packed rows have
  // 16-bit lengths, so the extra 65536 bytes hold the longest one without reallocating.
  buffer_.reserve(kBufferBytes + 65536);
}

bool PsdReferenceWriter::write(const std::vector<std::shared_ptr<oZImage>>& layers, const oZImage& merged,
                               const std::filesystem::path& target) {
  const auto temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
  fd_ = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // After a failed open the rest still runs, but flushAll skips its writes and the result is
  // false.
  ok_ = fd_ >= 0;
  buffer_.clear();
  flushed_ = 0;
  patches_.clear();
  const int width = merged.width(), height = merged.height();

  appendHeader(width, height);
  // Bytes already flushed plus bytes still buffered give the current file offset, whether or not a
  // flush has just happened.
  const std::uint64_t sectionAt = flushed_ + buffer_.size();
  int32(0);
  const std::uint64_t layerInfoAt = flushed_ + buffer_.size();
  int32(0);
  // A negative count tells PSD readers that the first alpha channel of the merged image holds its
  // transparency; three layers are stored as 0xFFFD.
  int16(std::uint16_t(-int(layers.size())));
  std::vector<std::array<std::uint64_t, 4>> lengthAt(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) appendLayerRecord(i, width, height, lengthAt[i]);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // Alpha comes first, matching the channel ids -1, 0, 1, 2 in the layer record. Each layer must
    // have the merged image's size, since the loops below read that many row lengths.
    pack(*layers[i], {3, 0, 1, 2}, false);
    for (int c = 0; c < 4; ++c)
      patches_.emplace_back(lengthAt[i][c], std::uint32_t(2 + 2 * height + planes_.totals[c]));
    for (int c = 0; c < 4; ++c) {
      int16(1);
      for (int y = 0; y < height; ++y) int16(planes_.lengths[c][y]);
      for (int y = 0; y < height; ++y)
        bytes(planes_.rows[c].data() + y * planes_.slot, planes_.lengths[c][y]);
    }
  }
  // The layer info is padded to an even length, and the pad byte counts in the length queued next.
  if ((flushed_ + buffer_.size() - layerInfoAt - 4) % 2 != 0) bytes("", 1);
  patches_.emplace_back(layerInfoAt, std::uint32_t(flushed_ + buffer_.size() - layerInfoAt - 4));
  int32(0);
  patches_.emplace_back(sectionAt, std::uint32_t(flushed_ + buffer_.size() - sectionAt - 4));

  // Unlike the layers, the merged image has one compression word, then the row lengths of all four
  // planes, then their data.
  pack(merged, {0, 1, 2, 3}, true);
  int16(1);
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < height; ++y) int16(planes_.lengths[c][y]);
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < height; ++y) bytes(planes_.rows[c].data() + y * planes_.slot, planes_.lengths[c][y]);

  // The flush must come before the patches: a placeholder still in the buffer would otherwise be
  // written over its patched value.
  ok_ = flushAll() && ok_;
  for (const auto& [at, value] : patches_) {
    const std::uint8_t field[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 8), std::uint8_t(value)};
    ok_ = ok_ && pwrite(fd_, field, 4, off_t(at)) == 4;
  }
  // Syncing before the rename keeps the target name from pointing at data that has not reached the
  // disk.
  ok_ = ok_ && fsync(fd_) == 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return ok_ && std::rename(temporary.c_str(), target.c_str()) == 0;
}

void PsdReferenceWriter::appendHeader(int width, int height) {
  bytes("8BPS", 4);
  int16(1);
  bytes("\0\0\0\0\0\0", 6);
  int16(4);
  int32(std::uint32_t(height));
  int32(std::uint32_t(width));
  int16(8);
  int16(3);
  int32(0);  // no colour mode data
  // One image resource: the ICC profile (1039), with an empty name.
  const std::size_t padded = icc_.size() + icc_.size() % 2;
  // The 12 bytes are signature, id, empty name and size field. The block length counts the pad
  // byte, while the resource's own size below does not: a 3145-byte profile gives 3158 here and
  // 3145 there.
  int32(std::uint32_t(icc_.empty() ? 0 : 12 + padded));
  if (icc_.empty()) return;
  bytes("8BIM", 4);
  int16(1039);
  int16(0);
  int32(std::uint32_t(icc_.size()));
  bytes(icc_.data(), icc_.size());
  if (padded != icc_.size()) bytes("", 1);
}

// Writes one layer's record and returns through lengthAt the file offsets of its four channel
// length fields, which stay zero until the caller has packed the pixels.
void PsdReferenceWriter::appendLayerRecord(std::size_t index, int width, int height,
                                           std::array<std::uint64_t, 4>& lengthAt) {
  int32(0);
  int32(0);
  int32(std::uint32_t(height));
  int32(std::uint32_t(width));
  int16(4);
  const std::int16_t ids[4] = {-1, 0, 1, 2};
  for (int c = 0; c < 4; ++c) {
    int16(std::uint16_t(ids[c]));
    lengthAt[c] = flushed_ + buffer_.size();
    int32(0);
  }
  bytes("8BIMnorm", 8);
  const std::uint8_t opacityClippingFlagsFiller[4] = {255, 0, 0, 0};
  bytes(opacityClippingFlagsFiller, 4);
  const std::string name = "Layer" + std::to_string(index);
  // The length byte and name together are padded to a multiple of four: "Layer0" takes 1 + 6 bytes
  // and is stored in 8.
  const std::size_t nameBytes = (name.size() / 4 + 1) * 4;
  int32(std::uint32_t(4 + 4 + 40 + nameBytes));
  int32(0);  // no layer mask
  int32(40);
  for (int range = 0; range < 10; ++range) bytes("\0\0\xff\xff", 4);
  const std::uint8_t length = std::uint8_t(name.size());
  bytes(&length, 1);
  bytes(name.data(), name.size());
  for (std::size_t i = 1 + name.size(); i < nameBytes; ++i) bytes("", 1);
}

// Splits interleaved pixels into four planes and compresses them row by row. Each row has its own
// fixed slot and length entry, so the threads write to separate places and need no lock.
void PsdReferenceWriter::pack(const oZImage& image, const std::array<int, 4>& byteOfPlane, bool matte) {
  const int width = image.width(), height = image.height();
  planes_.slot = oZPSDWriter::maxPackedLength(std::size_t(width));
  for (int c = 0; c < 4; ++c) {
    planes_.lengths[c].resize(std::size_t(height));
    // Row storage only grows and is reused between images; bytes past a row's recorded length are
    // leftovers and must not be written out.
    if (planes_.rows[c].size() < planes_.slot * std::size_t(height))
      planes_.rows[c].resize(planes_.slot * std::size_t(height));
  }
  const int threads = std::max(1, int(std::thread::hardware_concurrency()));
  const auto band = [&](int first, int last) {
    std::vector<std::uint8_t> plane(std::size_t(width) * 4);
    for (int y = first; y < last; ++y) {
      const std::uint8_t* row = image.pixelArray() + std::size_t(y) * std::size_t(width) * 4;
      for (int c = 0; c < 4; ++c) {
        std::uint8_t* out = plane.data() + std::size_t(c) * std::size_t(width);
        const std::uint8_t* in = row + byteOfPlane[c];
        for (int x = 0; x < width; ++x) out[x] = in[std::size_t(x) * 4];
        // Alpha itself is never matted, as it is stored as it stands.
        if (!matte || byteOfPlane[c] == 3) continue;
        for (int x = 0; x < width; ++x) {
          const std::uint8_t alpha = row[std::size_t(x) * 4 + 3];
          if (alpha != 255) out[x] = matted(out[x], alpha);
        }
      }
      for (int c = 0; c < 4; ++c)
        planes_.lengths[c][std::size_t(y)] = std::uint16_t(oZPSDWriter::packBitsDstN(
            plane.data() + std::size_t(c) * std::size_t(width),
            planes_.rows[c].data() + std::size_t(y) * planes_.slot, std::size_t(width)));
    }
  };
  {
    // The jthreads join when this block ends, so the totals below are summed only after every row
    // length is in.
    std::vector<std::jthread> workers;
    // Rounded up so no rows are left over: 100 rows on 16 threads gives bands of 7, the fifteenth
    // holding the last 2.
    const int rowsPerThread = (height + threads - 1) / threads;
    for (int first = 0; first < height; first += rowsPerThread)
      workers.emplace_back(band, first, std::min(height, first + rowsPerThread));
  }
  for (int c = 0; c < 4; ++c)
    planes_.totals[c] =
        std::accumulate(planes_.lengths[c].begin(), planes_.lengths[c].end(), std::uint64_t{0});
}

// Stores the low 16 bits, high byte first, so a negative value passed in keeps its two's
// complement form.
void PsdReferenceWriter::int16(std::uint32_t value) {
  const std::uint8_t field[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
  bytes(field, 2);
}

void PsdReferenceWriter::int32(std::uint32_t value) {
  const std::uint8_t field[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                 std::uint8_t(value >> 8), std::uint8_t(value)};
  bytes(field, 4);
}

void PsdReferenceWriter::bytes(const void* data, std::size_t length) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  buffer_.insert(buffer_.end(), from, from + length);
  flushIfFull();
}

void PsdReferenceWriter::flushIfFull() {
  // The flush is called before ok_ is tested, so the buffer is emptied even after an earlier
  // failure.
  if (buffer_.size() >= kBufferBytes) ok_ = flushAll() && ok_;
}

bool PsdReferenceWriter::flushAll() {
  // A short write counts as a failure and is not resumed. The offset still advances, so later
  // offsets stay consistent.
  const bool written = ok_ && ::write(fd_, buffer_.data(), buffer_.size()) == ssize_t(buffer_.size());
  flushed_ += buffer_.size();
  buffer_.clear();
  return written;
}
