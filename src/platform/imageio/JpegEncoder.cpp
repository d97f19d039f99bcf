/*
 * Drives libjpeg to encode RGBA rows and passes the file on to a sink in chunks. The public encode
 * checks the input and owns a Compression, which compress connects to libjpeg; libjpeg then calls
 * back into the destination functions whenever the chunk fills and once at the end. Errors and
 * sink refusals leave through longjmp to the setjmp in compress, which frees libjpeg's state and
 * returns false. encodeToMemory is the same path with a sink that appends to a vector.
 */
#include "platform/imageio/JpegEncoder.h"

#include "platform/foundation/Log.h"

// jpeglib.h needs the standard I/O types declared first.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>

namespace plat::imageio {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;

// libjpeg's state plus ours; jump_buffer is where errors return to.
struct Compression {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_destination_mgr destination{};
  std::jmp_buf jumpBuffer{};
  // Borrowed from the caller of encode, which outlives the compression.
  const JpegEncoder::Sink* sink = nullptr;
  std::vector<uint8_t> chunk;
  // Tells a refusing sink from a libjpeg error once both have arrived at the same setjmp.
  bool sinkRefused = false;
  char message[JMSG_LENGTH_MAX] = {};
};

// Relies on compress having stored the pointer in client_data before any callback can run.
Compression& compressionOf(j_compress_ptr info) {
  return *reinterpret_cast<Compression*>(info->client_data);
}

// Nothing may unwind through libjpeg's frames.
bool handOn(Compression& compression, std::span<const uint8_t> bytes) noexcept {
  try {
    return (*compression.sink)(bytes);
  } catch (const std::exception& error) {
    logError("Unexpected error : JPEG output failed: {}", error.what());
    return false;
  }
}

// libjpeg requires that error_exit does not return, so the text is saved for the caller's log and
// control jumps back to compress.
void onError(j_common_ptr common) {
  auto& compression = *reinterpret_cast<Compression*>(common->client_data);
  (*common->err->format_message)(common, compression.message);
  std::longjmp(compression.jumpBuffer, 1);
}

// Replaces the default handler, which would print warnings and trace messages to stderr.
void onWarning(j_common_ptr, int) {}

void startDestination(j_compress_ptr info) {
  auto& compression = compressionOf(info);
  info->dest->next_output_byte = compression.chunk.data();
  info->dest->free_in_buffer = compression.chunk.size();
}

// libjpeg calls this when the buffer is full and expects the whole chunk to be written, whatever
// free_in_buffer says at that moment.
boolean emptyDestination(j_compress_ptr info) {
  auto& compression = compressionOf(info);
  if (!handOn(compression, compression.chunk)) {
    compression.sinkRefused = true;
    std::longjmp(compression.jumpBuffer, 1);
  }
  startDestination(info);
  return TRUE;
}

void finishDestination(j_compress_ptr info) {
  auto& compression = compressionOf(info);
  // The last chunk is usually partial: with 1000000 of 1048576 bytes still free, 48576 are handed
  // on.
  const size_t used = compression.chunk.size() - info->dest->free_in_buffer;
  if (!handOn(compression, std::span<const uint8_t>(compression.chunk.data(), used))) {
    compression.sinkRefused = true;
    std::longjmp(compression.jumpBuffer, 1);
  }
}

// Only plain data lives in this frame, so the jumps back into it skip no
// destructor.
bool compress(Compression& compression, const JpegEncoder::Pixels& image, int quality,
              std::span<const JpegEncoder::Marker> markers, const JpegEncoder::FileTags& tags) {
  jpeg_compress_struct& info = compression.info;
  // Set before jpeg_create_compress, which clears the structure but preserves client_data and err.
  info.client_data = &compression;
  info.err = jpeg_std_error(&compression.errors);
  compression.errors.error_exit = onError;
  compression.errors.emit_message = onWarning;
  // Armed before the first call that can fail. The zero-initialised structure lets
  // jpeg_destroy_compress run even if creation did not finish.
  if (setjmp(compression.jumpBuffer) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  compression.destination.init_destination = startDestination;
  compression.destination.empty_output_buffer = emptyDestination;
  compression.destination.term_destination = finishDestination;
  // Must come after creation, which would have cleared the pointer.
  info.dest = &compression.destination;
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBA;
  // The defaults depend on the input colour space set above, and they reset the density, so the
  // density fields are filled in afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = tags.densityUnit;
  info.X_density = tags.xDensity;
  info.Y_density = tags.yDensity;
  jpeg_start_compress(&info, TRUE);
  // Markers and the profile are accepted only between jpeg_start_compress and the first row of
  // pixels.
  for (const auto& marker : markers) {
    if (marker.payload.empty()) continue;
    jpeg_write_marker(&info, marker.code, marker.payload.data(),
                      static_cast<unsigned>(marker.payload.size()));
  }
  if (!tags.iccProfile.empty())
    jpeg_write_icc_profile(&info, tags.iccProfile.data(), static_cast<unsigned>(tags.iccProfile.size()));
  const size_t stride = size_t(image.width) * 4;
  const uint8_t* pixels = image.rgba.data();
  // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes through finishDestination, so a sink can still refuse here and jump back.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool JpegEncoder::encode(const graphics::Image& image, double quality, std::span<const Marker> markers,
                         const Sink& sink, const FileTags& tags) {
  return encode(Pixels{image.pixelWidth(), image.pixelHeight(), image.pixels()}, quality, markers, sink,
                tags);
}

bool JpegEncoder::encode(const Pixels& image, double quality, std::span<const Marker> markers,
                         const Sink& sink, const FileTags& tags) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
    logError("Unexpected error : no image to encode as JPEG");
    return false;
  }
  // Lives in this frame and not in compress, so a longjmp never skips the destructor of its chunk.
  Compression compression;
  compression.sink = &sink;
  compression.chunk.resize(kChunkBytes);
  // Quality is clamped first and then rounded: 0.856 becomes 86, and 1.7 becomes 100.
  const int percent = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  if (compress(compression, image, percent, markers, tags)) return true;
  if (!compression.sinkRefused) {
    logError("Unexpected error : cannot encode a {}x{} JPEG: {}", image.width, image.height,
             compression.message);
  }
  return false;
}

std::optional<std::vector<uint8_t>> JpegEncoder::encodeToMemory(const graphics::Image& image, double quality,
                                                                std::span<const Marker> markers) {
  std::vector<uint8_t> bytes;
  const Sink append = [&bytes](std::span<const uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  };
  if (!encode(image, quality, markers, append)) return std::nullopt;
  return bytes;
}

}  // namespace plat::imageio
