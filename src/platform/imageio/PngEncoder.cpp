#include "platform/imageio/PngEncoder.h"

#include "platform/foundation/Log.h"

#include <zlib.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace plat::imageio {

namespace {

constexpr size_t kBytesPerPixel = 4;
constexpr size_t kBandBytes = size_t(1) << 20;
constexpr uint8_t kSignature[] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
// Deflate with a 32 KB window, written at the fastest level.
constexpr uint8_t kZlibHeader[] = {0x78, 0x01};
// What a sync flush may add beyond deflateBound's figure for the same input.
constexpr size_t kFlushSlack = 16;
constexpr uint8_t kIdat[] = {'I', 'D', 'A', 'T'};
constexpr size_t kAdlerBytes = 4;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

void putBigEndian(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A filtered byte's distance from zero, the byte taken as signed.
uint32_t magnitude(uint8_t value) {
  return value < 128 ? value : 256u - value;
}

// Each filter in a loop of its own over the row, with no branch on the
// position inside it, so that the compiler runs it on vector lanes.
uint32_t filterNone(const uint8_t* row, uint8_t* out, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) {
    out[i] = row[i];
    sum += magnitude(out[i]);
  }
  return sum;
}

uint32_t filterSub(const uint8_t* row, uint8_t* out, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kBytesPerPixel; ++i) {
    out[i] = row[i];
    sum += magnitude(out[i]);
  }
  for (size_t i = kBytesPerPixel; i < length; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - row[i - kBytesPerPixel]);
    sum += magnitude(out[i]);
  }
  return sum;
}

uint32_t filterUp(const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - above[i]);
    sum += magnitude(out[i]);
  }
  return sum;
}

uint32_t filterAverage(const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kBytesPerPixel; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
    sum += magnitude(out[i]);
  }
  for (size_t i = kBytesPerPixel; i < length; ++i) {
    const auto mean = static_cast<uint8_t>((uint16_t(row[i - kBytesPerPixel]) + above[i]) >> 1);
    out[i] = static_cast<uint8_t>(row[i] - mean);
    sum += magnitude(out[i]);
  }
  return sum;
}

// The neighbour nearest to left + above - upper left, ties going to left,
// then above.
uint8_t paethPredictor(int16_t a, int16_t b, int16_t c) {
  const int16_t pa = static_cast<int16_t>(std::abs(b - c));
  const int16_t pb = static_cast<int16_t>(std::abs(a - c));
  const int16_t pc = static_cast<int16_t>(std::abs(a + b - 2 * c));
  const int16_t nearer = pb <= pc ? b : c;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : nearer);
}

uint32_t filterPaeth(const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length) {
  uint32_t sum = 0;
  // With no left neighbours the predictor is the byte above.
  for (size_t i = 0; i < kBytesPerPixel; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - above[i]);
    sum += magnitude(out[i]);
  }
  for (size_t i = kBytesPerPixel; i < length; ++i) {
    out[i] = static_cast<uint8_t>(
        row[i] - paethPredictor(row[i - kBytesPerPixel], above[i], above[i - kBytesPerPixel]));
    sum += magnitude(out[i]);
  }
  return sum;
}

// Filters rows every way and keeps, per row, the way whose bytes have the
// least sum of magnitudes (the first such way on a tie).
class RowFilter {
 public:
  explicit RowFilter(size_t rowBytes) : zeros_(rowBytes, 0) {
    for (size_t filter = 0; filter < kFilterCount; ++filter) {
      candidates_[filter].resize(rowBytes + 1);
      candidates_[filter][0] = static_cast<uint8_t>(filter);
    }
  }

  // `above` is null for the first row of the image. The result holds the
  // filter's type byte, then the filtered row.
  std::span<const uint8_t> filter(const uint8_t* row, const uint8_t* above) {
    if (!above) above = zeros_.data();
    const size_t length = zeros_.size();
    const auto out = [this](Filter filter) { return candidates_[filter].data() + 1; };
    const std::array<uint32_t, kFilterCount> sums{
        filterNone(row, out(kNone), length), filterSub(row, out(kSub), length),
        filterUp(row, above, out(kUp), length), filterAverage(row, above, out(kAverage), length),
        filterPaeth(row, above, out(kPaeth), length)};
    const auto best = static_cast<size_t>(std::min_element(sums.begin(), sums.end()) - sums.begin());
    return candidates_[best];
  }

 private:
  std::vector<uint8_t> zeros_;
  std::array<std::vector<uint8_t>, kFilterCount> candidates_;
};

// A raw deflate stream (no zlib wrapper) at the fastest level; zlib's run
// strategy, which finds the repeats filtered photographs have and nothing
// further back.
class RawDeflater {
 public:
  RawDeflater() { ready_ = deflateInit2(&stream_, 1, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK; }
  ~RawDeflater() {
    if (ready_) deflateEnd(&stream_);
  }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// One band of rows filtered and deflated, with what joining the bands needs.
struct DeflatedBand {
  // Room for the worst case, left uninitialised: only what deflate writes is
  // ever touched. The zlib header comes first in the first band; the last
  // has room for the stream's checksum after its data.
  std::unique_ptr<uint8_t[]> buffer;
  size_t size = 0;
  std::span<const uint8_t> bytes() const { return {buffer.get(), size}; }
  uLong adler = 1;  // of the filtered rows
  size_t filteredBytes = 0;
  uLong crc = 0;  // of the IDAT chunk's type and `bytes`
  bool ok = false;
};

DeflatedBand deflateBand(const graphics::Image& image, int firstRow, int endRow, bool last) {
  DeflatedBand band;
  const size_t rowBytes = size_t(image.pixelWidth()) * kBytesPerPixel;
  const uint8_t* pixels = image.pixels().data();
  RawDeflater deflater;
  if (!deflater.ready()) return band;
  z_stream& stream = deflater.stream();
  band.filteredBytes = (rowBytes + 1) * size_t(endRow - firstRow);
  const size_t head = firstRow == 0 ? sizeof(kZlibHeader) : 0;
  const size_t room = deflateBound(&stream, static_cast<uLong>(band.filteredBytes)) + kFlushSlack;
  if (room > UINT_MAX) return band;
  band.buffer = std::make_unique_for_overwrite<uint8_t[]>(head + room + kAdlerBytes);
  std::copy_n(kZlibHeader, head, band.buffer.get());
  stream.next_out = band.buffer.get() + head;
  stream.avail_out = static_cast<uInt>(room);
  RowFilter filter(rowBytes);
  for (int y = firstRow; y < endRow; ++y) {
    const uint8_t* row = pixels + size_t(y) * rowBytes;
    const auto filtered = filter.filter(row, y > 0 ? row - rowBytes : nullptr);
    band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
    stream.next_in = const_cast<Bytef*>(filtered.data());
    stream.avail_in = static_cast<uInt>(filtered.size());
    const int flush = y + 1 < endRow ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
    const int result = deflate(&stream, flush);
    if (result == Z_STREAM_ERROR || stream.avail_in != 0 || stream.avail_out == 0 ||
        (flush == Z_FINISH && result != Z_STREAM_END))
      return band;
  }
  band.size = head + stream.total_out;
  band.crc = crc32(crc32(0L, kIdat, sizeof(kIdat)), band.buffer.get(), static_cast<uInt>(band.size));
  band.ok = true;
  return band;
}

bool writeChunkHead(const PngEncoder::Sink& sink, size_t length, const uint8_t (&type)[4]) {
  uint8_t head[8];
  putBigEndian(head, static_cast<uint32_t>(length));
  std::copy_n(type, 4, head + 4);
  return sink(head);
}

bool writeCrc(const PngEncoder::Sink& sink, uLong crc) {
  uint8_t tail[4];
  putBigEndian(tail, static_cast<uint32_t>(crc));
  return sink(tail);
}

bool writeChunk(const PngEncoder::Sink& sink, const uint8_t (&type)[4], std::span<const uint8_t> data) {
  // zlib takes a null buffer (an empty span's) as a request for the initial value.
  uLong crc = crc32(0L, type, 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return writeChunkHead(sink, data.size(), type) && sink(data) && writeCrc(sink, crc);
}

bool writeHeaderChunks(const PngEncoder::Sink& sink, const graphics::Image& image) {
  constexpr uint8_t kIhdr[] = {'I', 'H', 'D', 'R'};
  constexpr uint8_t kSrgb[] = {'s', 'R', 'G', 'B'};
  constexpr uint8_t kPerceptual[] = {0};
  uint8_t header[13] = {};
  putBigEndian(header, static_cast<uint32_t>(image.pixelWidth()));
  putBigEndian(header + 4, static_cast<uint32_t>(image.pixelHeight()));
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA; deflate, adaptive filters and no interlace are the zeros
  return sink(kSignature) && writeChunk(sink, kIhdr, header) && writeChunk(sink, kSrgb, kPerceptual);
}

// The last band carries the whole stream's checksum.
bool writeBands(const PngEncoder::Sink& sink, std::vector<DeflatedBand>& bands) {
  uLong adler = 1;
  for (const DeflatedBand& band : bands)
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
  DeflatedBand& last = bands.back();
  uint8_t* trailer = last.buffer.get() + last.size;
  putBigEndian(trailer, static_cast<uint32_t>(adler));
  last.crc = crc32(last.crc, trailer, kAdlerBytes);
  last.size += kAdlerBytes;
  for (const DeflatedBand& band : bands) {
    if (!writeChunkHead(sink, band.size, kIdat) || !sink(band.bytes()) || !writeCrc(sink, band.crc))
      return false;
  }
  return true;
}

}  // namespace

bool PngEncoder::encode(const graphics::Image& image, const Sink& sink) {
  if (image.isEmpty()) {
    logError("Unexpected error : no image to encode as PNG");
    return false;
  }
  const int height = image.pixelHeight();
  const size_t filteredRow = size_t(image.pixelWidth()) * kBytesPerPixel + 1;
  const int rowsPerBand = static_cast<int>(std::clamp<size_t>(kBandBytes / filteredRow, 1, size_t(height)));
  const int bandCount = (height + rowsPerBand - 1) / rowsPerBand;
  std::vector<DeflatedBand> bands(static_cast<size_t>(bandCount));
  cv::parallel_for_(cv::Range(0, bandCount), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      const int firstRow = band * rowsPerBand;
      const int endRow = std::min(height, firstRow + rowsPerBand);
      bands[size_t(band)] = deflateBand(image, firstRow, endRow, band + 1 == bandCount);
    }
  });
  if (!std::all_of(bands.begin(), bands.end(), [](const DeflatedBand& band) { return band.ok; })) {
    logError("Unexpected error : cannot deflate a {}x{} PNG", image.pixelWidth(), height);
    return false;
  }
  constexpr uint8_t kIend[] = {'I', 'E', 'N', 'D'};
  if (writeHeaderChunks(sink, image) && writeBands(sink, bands) && writeChunk(sink, kIend, {})) return true;
  logError("Unexpected error : the PNG could not be written out");
  return false;
}

std::optional<std::vector<uint8_t>> PngEncoder::encodeToMemory(const graphics::Image& image) {
  std::vector<uint8_t> bytes;
  const bool encoded = encode(image, [&bytes](std::span<const uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  if (!encoded) return std::nullopt;
  return bytes;
}

}  // namespace plat::imageio
