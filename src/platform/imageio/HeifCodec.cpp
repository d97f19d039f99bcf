/*
 * Reads and writes HEIC pictures through libheif. Reading starts in openPrimary, which checks the
 * declared sizes, parses the file under limits and checks the pictures' dimensions before any
 * pixel is decoded; inspect, decode and embeddedColorProfile then take what they need from the
 * primary image. Each of these calls opens the file anew and keeps nothing afterwards. encode goes
 * the other way: it copies the pixels into a libheif image, marks them as sRGB, compresses them,
 * attaches EXIF and XMP and writes the file into memory. libheif's objects sit in unique_ptr
 * wrappers, so an early return releases them, and a failure ends in an empty result.
 */
#include "platform/imageio/HeifCodec.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/HeifDeclaredSizes.h"
#include "platform/imageio/NclxColorProfile.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace plat::imageio {

namespace {

// Concurrent first callers wait here until heif_init has finished. openPrimary and canEncode call
// this before any other libheif function, and encode gets it through canEncode.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFree {
  void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleFree>;
using ImagePtr = std::unique_ptr<heif_image, ImageFree>;
struct NclxFree {
  void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
struct OptionsFree {
  void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};
using EncoderPtr = std::unique_ptr<heif_encoder, EncoderFree>;
using NclxPtr = std::unique_ptr<heif_color_profile_nclx, NclxFree>;
using OptionsPtr = std::unique_ptr<heif_encoding_options, OptionsFree>;

// Turns a libheif result into a condition and logs the failure on the way, with `what` completing
// the line. In a chain joined by || the first failure stops the calls after it.
bool failed(const heif_error& error, std::string_view what) {
  if (error.code == heif_error_Ok) return false;
  logWarning("HEIC {}: {}", what, error.message ? error.message : "unknown error");
  return true;
}

// The order of the members matters: they are destroyed in reverse, so the handle is released
// before the context it came from.
struct OpenedFile {
  ContextPtr context;
  HandlePtr handle;
};

// libheif refuses images with a longer side when it reads the file; the
// pixel count is checked here for every picture decoding may touch, and
// before that for every size the file declares (HeifDeclaredSizes).
constexpr int kLargestSide = 65535;
// Auxiliary images may carry auxiliary images of their own.
constexpr int kDeepestAuxiliaryNesting = 2;

// Both tests are needed: a picture of 65535x65535 passes the one on sides but has over four
// billion pixels. `role` only names the picture in the log.
bool isWithinLimits(heif_image_handle* handle, std::string_view role) {
  const int width = heif_image_handle_get_width(handle);
  const int height = heif_image_handle_get_height(handle);
  if (width <= kLargestSide && height <= kLargestSide && ImageHeader::isWithinPixelLimit(width, height))
    return true;
  logWarning("HEIC {} of {}x{} pixels is too large to open", role, width, height);
  return false;
}

// Serves libheif's pairs of calls, one giving a count and one filling an array. `list` receives a
// buffer with room for `count` ids; a count of zero or less gives an empty vector and `list` is
// not called.
template <typename List>
std::vector<heif_item_id> itemIDs(int count, List list) {
  std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
  if (!ids.empty()) list(ids.data(), count);
  return ids;
}

// The primary picture, its thumbnails and its auxiliary pictures (alpha,
// depth and others, nested) all within the limits.
bool everyPictureIsWithinLimits(heif_image_handle* handle, std::string_view role, int nesting) {
  if (!isWithinLimits(handle, role)) return false;
  const auto thumbnails = itemIDs(
      heif_image_handle_get_number_of_thumbnails(handle),
      [&](heif_item_id* ids, int count) { heif_image_handle_get_list_of_thumbnail_IDs(handle, ids, count); });
  // A thumbnail that cannot be opened fails the whole check, since its size cannot be known.
  for (heif_item_id id : thumbnails) {
    heif_image_handle* thumbnail = nullptr;
    if (failed(heif_image_handle_get_thumbnail(handle, id, &thumbnail), "thumbnail cannot be read"))
      return false;
    // The temporary HandlePtr lives until the end of the condition, so the handle is released once
    // its size has been checked.
    if (!isWithinLimits(HandlePtr(thumbnail).get(), "thumbnail")) return false;
  }
  // A filter of 0 leaves out no kind, so alpha and depth pictures are listed as well.
  const auto auxiliaries =
      itemIDs(heif_image_handle_get_number_of_auxiliary_images(handle, 0), [&](heif_item_id* ids, int count) {
        heif_image_handle_get_list_of_auxiliary_image_IDs(handle, 0, ids, count);
      });
  // The primary picture is at nesting 0, its auxiliary pictures at 1 and theirs at 2; one at 2
  // that has auxiliary pictures itself makes the file refused. This also ends the recursion if
  // pictures refer to each other in a circle.
  if (!auxiliaries.empty() && nesting >= kDeepestAuxiliaryNesting) {
    logWarning("HEIC auxiliary images are nested too deep");
    return false;
  }
  for (heif_item_id id : auxiliaries) {
    heif_image_handle* auxiliary = nullptr;
    if (failed(heif_image_handle_get_auxiliary_image_handle(handle, id, &auxiliary),
               "auxiliary image cannot be read"))
      return false;
    // Recursion checks the auxiliary picture's own thumbnails too.
    if (!everyPictureIsWithinLimits(HandlePtr(auxiliary).get(), "auxiliary image", nesting + 1)) return false;
  }
  return true;
}

// Releases from 1.19 on take a cap on pixels as well as one per side.
void limitPictureSizes(heif_context* context) {
  heif_context_set_maximum_image_size_limit(context, kLargestSide);
#if LIBHEIF_HAVE_VERSION(1, 19, 0)
  // These limits belong to this context, so other contexts are not affected.
  heif_context_get_security_limits(context)->max_image_size_pixels =
      static_cast<uint64_t>(ImageHeader::kMaximumPixelCount);
#endif
}

std::optional<OpenedFile> openPrimary(std::span<const uint8_t> data) {
  initialiseOnce();
  // Works on the raw bytes, before libheif parses any of them.
  if (!HeifDeclaredSizes::areWithinLimits(data)) return std::nullopt;
  OpenedFile file{ContextPtr(heif_context_alloc()), nullptr};
  if (!file.context) return std::nullopt;
  // Must come before the read, because libheif applies the limits while it parses.
  limitPictureSizes(file.context.get());
  // The context goes on pointing into `data`, so the caller's bytes must stay in place for as long
  // as the OpenedFile is in use. The functions below are done with it before they return.
  if (failed(
          heif_context_read_from_memory_without_copy(file.context.get(), data.data(), data.size(), nullptr),
          "cannot be read")) {
    return std::nullopt;
  }
  heif_image_handle* handle = nullptr;
  if (failed(heif_context_get_primary_image_handle(file.context.get(), &handle), "has no primary image")) {
    return std::nullopt;
  }
  // Takes ownership before the check, so that a refused file's handle is released too.
  file.handle.reset(handle);
  if (!everyPictureIsWithinLimits(handle, "image", 0)) return std::nullopt;
  return file;
}

// Returns the bytes of the first block that matches `type`, or nothing when there is none or it
// cannot be read. The null filter lists blocks of every type, and the choice is made in the loop.
std::vector<uint8_t> metadataBlock(heif_image_handle* handle, std::string_view type) {
  const auto ids = itemIDs(heif_image_handle_get_number_of_metadata_blocks(handle, nullptr),
                           [&](heif_item_id* list, int count) {
                             heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, list, count);
                           });
  for (heif_item_id id : ids) {
    const char* blockType = heif_image_handle_get_metadata_type(handle, id);
    const char* contentType = heif_image_handle_get_metadata_content_type(handle, id);
    const bool matches =
        (blockType && type == blockType) ||
        (type == "mime" && contentType && std::string_view(contentType) == "application/rdf+xml");
    if (!matches) continue;
    // libheif fills the buffer without being told its length, so it must have exactly the size
    // reported for this block.
    std::vector<uint8_t> bytes(heif_image_handle_get_metadata_size(handle, id));
    if (failed(heif_image_handle_get_metadata(handle, id, bytes.data()), "metadata cannot be read"))
      return {};
    return bytes;
  }
  return {};
}

// An EXIF item starts with the offset of its TIFF header.
std::vector<uint8_t> exifTiffFromItem(const std::vector<uint8_t>& item) {
  if (item.size() < 4) return {};
  // The offset is big-endian and counts from the end of its own four bytes. With an offset of 6, a
  // 20-byte item has its TIFF header at byte 10 and yields 10 bytes.
  const size_t offset = (static_cast<size_t>(item[0]) << 24) | (static_cast<size_t>(item[1]) << 16) |
                        (static_cast<size_t>(item[2]) << 8) | item[3];
  // Compared by subtraction, which cannot wrap after the size check above. An offset equal to the
  // rest gives an empty result.
  if (offset > item.size() - 4) return {};
  return {item.begin() + 4 + static_cast<std::ptrdiff_t>(offset), item.end()};
}

std::optional<graphics::Image> decodePixels(heif_image_handle* handle) {
  heif_image* raw = nullptr;
  // Whatever the file stores, libheif is asked for interleaved RGBA. Null options keep its
  // defaults, under which the container's rotation and mirroring are applied to the pixels.
  if (failed(heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr),
             "cannot be decoded")) {
    return std::nullopt;
  }
  ImagePtr image(raw);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  // Rows may be padded: 100 pixels need 400 bytes and the stride may be larger, but a smaller one
  // would make rows overlap. The stride is passed on so that the padding can be skipped.
  if (!plane || width <= 0 || height <= 0 || stride < width * 4) return std::nullopt;
  return graphics::Image::fromRGBA(
      width, height,
      std::span<const uint8_t>(plane, static_cast<size_t>(stride) * static_cast<size_t>(height)), stride);
}

std::vector<uint8_t> nclxProfile(heif_image_handle* handle) {
  heif_color_profile_nclx* raw = nullptr;
  if (failed(heif_image_handle_get_nclx_color_profile(handle, &raw), "nclx colour")) return {};
  const NclxPtr nclx(raw);
  // Only primaries and transfer curve are passed on. The matrix and range in the box describe the
  // step from YCbCr to RGB, not the colours of the RGB values.
  return NclxColorProfile::iccBytes(static_cast<uint16_t>(nclx->color_primaries),
                                    static_cast<uint16_t>(nclx->transfer_characteristics));
}

struct VectorWriter {
  std::vector<uint8_t> bytes;
};

// The write callback for libheif: `userdata` is the VectorWriter given to heif_context_write. It
// appends, so the file may arrive in several pieces.
heif_error appendToVector(heif_context*, const void* data, size_t size, void* userdata) {
  auto* writer = static_cast<VectorWriter*>(userdata);
  const auto* begin = static_cast<const uint8_t*>(data);
  writer->bytes.insert(writer->bytes.end(), begin, begin + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Looks at the alpha bytes, at 3, 7, 11 and so on, and stops at the first that is not 255. encode
// uses the answer to leave the alpha channel out of opaque pictures.
bool hasTransparency(const graphics::Image& image) {
  const auto pixels = image.pixels();
  for (size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 255) return true;
  }
  return false;
}

ImagePtr heifImageFrom(const graphics::Image& image, bool keepAlpha) {
  const int width = image.pixelWidth();
  const int height = image.pixelHeight();
  heif_image* raw = nullptr;
  const auto chroma = keepAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
  if (failed(heif_image_create(width, height, heif_colorspace_RGB, chroma, &raw), "image")) {
    return nullptr;
  }
  ImagePtr result(raw);
  // `result` already owns the image, so a failure here releases it.
  if (failed(heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8), "plane")) {
    return nullptr;
  }
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  const int channels = keepAlpha ? 4 : 3;
  const uint8_t* source = image.pixels().data();
  for (int y = 0; y < height; ++y) {
    // The destination row is found through the stride, because libheif may pad rows; the source is
    // read as one unbroken run of pixels.
    uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Copies 3 or 4 bytes while the source moves on by 4 either way, so without alpha each
      // pixel's fourth byte is dropped.
      std::memcpy(row + static_cast<ptrdiff_t>(x) * channels, source, static_cast<size_t>(channels));
      source += 4;
    }
  }
  return result;
}

// sRGB in HEIF's terms: BT.709 primaries and the sRGB tone curve, with the
// YCbCr matrix libheif uses by default, full range.
NclxPtr sRGBNclx() {
  NclxPtr nclx(heif_nclx_color_profile_alloc());
  if (!nclx) return nullptr;
  nclx->full_range_flag = 1;
  if (failed(heif_nclx_color_profile_set_color_primaries(nclx.get(), heif_color_primaries_ITU_R_BT_709_5),
             "colour primaries") ||
      failed(heif_nclx_color_profile_set_transfer_characteristics(nclx.get(),
                                                                  heif_transfer_characteristic_IEC_61966_2_1),
             "transfer characteristics") ||
      failed(heif_nclx_color_profile_set_matrix_coefficients(nclx.get(),
                                                             heif_matrix_coefficients_ITU_R_BT_601_6),
             "matrix coefficients"))
    return nullptr;
  return nclx;
}

// The pixels are sRGB and the file says so in an nclx colour box. libheif
// leaves that box out by default for the sake of old Apple decoders (iOS 12)
// that refused files carrying it; every current reader takes it.
OptionsPtr sRGBEncodingOptions(heif_color_profile_nclx* nclx) {
  OptionsPtr options(heif_encoding_options_alloc());
  if (!options) return nullptr;
  // The options only point at the profile, so the caller must keep it alive until encoding is
  // done.
  options->output_nclx_profile = nclx;
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  return options;
}

}  // namespace

// An HEVC encoder is an optional part of libheif, so the answer depends on the installed library.
bool HeifCodec::canEncode() {
  initialiseOnce();
  return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

std::optional<HeifCodec::Facts> HeifCodec::inspect(std::span<const uint8_t> data) {
  auto file = openPrimary(data);
  if (!file) return std::nullopt;
  heif_image_handle* handle = file->handle.get();
  Facts facts;
  facts.header.width = heif_image_handle_get_width(handle);
  facts.header.height = heif_image_handle_get_height(handle);
  facts.header.hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
  // libheif reports -1 when the depth is unknown, which becomes 8; a 10-bit picture stays at 10.
  facts.header.bitDepth = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle));
  if (facts.header.width <= 0 || facts.header.height <= 0) return std::nullopt;
  // The ispe size is the coded one, before the container's rotation, while the header's width and
  // height are those after it.
  const int codedWidth = heif_image_handle_get_ispe_width(handle);
  const int codedHeight = heif_image_handle_get_ispe_height(handle);
  // Coded 4032x3024 and shown as 3024x4032 means a quarter turn. A square picture looks the same
  // either way, so it gives false.
  facts.containerTurnsQuarter =
      codedWidth != codedHeight && codedWidth == facts.header.height && codedHeight == facts.header.width;
  facts.metadata.exifTiff = exifTiffFromItem(metadataBlock(handle, "Exif"));
  facts.metadata.xmpPacket = metadataBlock(handle, "mime");
  return facts;
}

std::optional<graphics::Image> HeifCodec::decode(std::span<const uint8_t> data) {
  auto file = openPrimary(data);
  if (!file) return std::nullopt;
  // `file` stays alive during decoding, which still reads through its context.
  return decodePixels(file->handle.get());
}

std::vector<uint8_t> HeifCodec::embeddedColorProfile(std::span<const uint8_t> data) {
  auto file = openPrimary(data);
  if (!file) return {};
  heif_image_handle* handle = file->handle.get();
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  // An nclx box holds only code numbers, so an ICC profile is made from them; the other two types
  // carry ICC bytes that are returned as stored. With no profile at all the result is empty.
  if (type == heif_color_profile_type_nclx) return nclxProfile(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
  std::vector<uint8_t> bytes(heif_image_handle_get_raw_color_profile_size(handle));
  if (bytes.empty() ||
      failed(heif_image_handle_get_raw_color_profile(handle, bytes.data()), "colour profile"))
    return {};
  return bytes;
}

std::optional<std::vector<uint8_t>> HeifCodec::encode(const graphics::Image& image, double quality,
                                                      const EmbeddedMetadata& metadata) {
  // canEncode() also makes sure that libheif is initialised before the context is made.
  if (image.isEmpty() || !canEncode()) return std::nullopt;
  ContextPtr context(heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  if (failed(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
             "has no encoder")) {
    return std::nullopt;
  }
  EncoderPtr encoder(rawEncoder);
  // Maps 0..1 to libheif's 0..100 and clamps first: 0.85 gives 85 and 1.7 gives 100.
  heif_encoder_set_lossy_quality(encoder.get(),
                                 static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
  // The HEVC plugin's own default is x265's "slow" preset, which takes tens of
  // seconds for one photo; "medium" keeps the size within a few percent.
  if (std::string_view(heif_encoder_get_name(encoder.get())).find("x265") != std::string_view::npos)
    failed(heif_encoder_set_parameter(encoder.get(), "preset", "medium"), "preset");
  ImagePtr heifImage = heifImageFrom(image, hasTransparency(image));
  // Declared before the options that point at it, so it is destroyed after them.
  const NclxPtr nclx = sRGBNclx();
  const OptionsPtr options = nclx ? sRGBEncodingOptions(nclx.get()) : nullptr;
  // The image gets the profile as well: there it says what the RGB pixels are, while the options
  // say what the file declares.
  if (!heifImage || !options ||
      failed(heif_image_set_nclx_color_profile(heifImage.get(), nclx.get()), "colour profile"))
    return std::nullopt;
  heif_image_handle* rawHandle = nullptr;
  // The handle returned here stands for the encoded picture inside the context; the metadata calls
  // below need it to know what to attach to.
  if (failed(
          heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), options.get(), &rawHandle),
          "cannot be encoded")) {
    return std::nullopt;
  }
  HandlePtr handle(rawHandle);
  // Metadata goes in after encoding and before writing. If it cannot be added the whole call
  // fails, so no file is returned that has silently lost its metadata.
  if (!metadata.exifTiff.empty() &&
      failed(heif_context_add_exif_metadata(context.get(), handle.get(), metadata.exifTiff.data(),
                                            static_cast<int>(metadata.exifTiff.size())),
             "EXIF cannot be added")) {
    return std::nullopt;
  }
  if (!metadata.xmpPacket.empty() &&
      failed(heif_context_add_XMP_metadata(context.get(), handle.get(), metadata.xmpPacket.data(),
                                           static_cast<int>(metadata.xmpPacket.size())),
             "XMP cannot be added")) {
    return std::nullopt;
  }
  VectorWriter output;
  heif_writer writer{};
  // Version 1 of the writer structure consists of the `write` callback set below.
  writer.writer_api_version = 1;
  writer.write = appendToVector;
  if (failed(heif_context_write(context.get(), &writer, &output), "cannot be written")) return std::nullopt;
  // The explicit move is needed because a member of a local object would otherwise be copied into
  // the result.
  return std::move(output.bytes);
}

}  // namespace plat::imageio
