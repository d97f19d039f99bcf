/*
 * Encodes an image as PNG in memory, splices two text chunks into it and writes it to a path
 * derived from the source file's URI. setThumbnailForFile drives the rest: it checks the source
 * file and the image before encoding, so a refused request leaves the cache untouched.
 * thumbnailPathFor joins the cache directory, the size folder and the digest. The directory
 * override is shared between threads, so its reads and writes go through one mutex.
 */
#include "platform/ui/FileThumbnail.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/imageio/ImageDestination.h"

namespace plat::ui {

namespace {

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::filesystem::path>& cacheOverride() {
  static std::optional<std::filesystem::path> directory;
  return directory;
}

// Gives an empty string when GLib cannot form a URI, as for a relative path; setThumbnailForFile
// treats that as a failure.
std::string fileURI(const std::filesystem::path& file) {
  const GString uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

// Table-driven checksum: the table is built once, on first use, and each input byte then costs one
// lookup instead of eight shift steps.
uint32_t crc32Of(const uint8_t* bytes, size_t count) {
  static const auto table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A tEXt chunk: keyword, a zero byte, the text.
std::vector<uint8_t> textChunk(const std::string& keyword, const std::string& text) {
  std::vector<uint8_t> body{'t', 'E', 'X', 't'};
  body.insert(body.end(), keyword.begin(), keyword.end());
  body.push_back(0);
  body.insert(body.end(), text.begin(), text.end());
  std::vector<uint8_t> chunk;
  // The length field counts only the data, so the four type bytes are taken off: "Thumb::MTime"
  // with a ten-digit time gives 12 + 1 + 10 = 23.
  appendBigEndian(chunk, static_cast<uint32_t>(body.size() - 4));
  chunk.insert(chunk.end(), body.begin(), body.end());
  // The checksum covers the type and the data but not the length field, which is why the body is
  // built separately first.
  appendBigEndian(chunk, crc32Of(body.data(), body.size()));
  return chunk;
}

// The chunks go right after IHDR (8-byte signature, then 8 + 13 + 4 bytes).
constexpr size_t kAfterHeader = 8 + 25;

}  // namespace

int FileThumbnail::maximumSide(Size size) {
  switch (size) {
    case Size::Normal:
      return 128;
    case Size::Large:
      return 256;
    case Size::XLarge:
      return 512;
    case Size::XXLarge:
      return 1024;
  }
  return 128;
}

const char* FileThumbnail::folderName(Size size) {
  switch (size) {
    case Size::Normal:
      return "normal";
    case Size::Large:
      return "large";
    case Size::XLarge:
      return "x-large";
    case Size::XXLarge:
      return "xx-large";
  }
  return "normal";
}

std::filesystem::path FileThumbnail::cacheDirectory() {
  {
    // The lock is held just long enough to copy the override out; the default path below needs no
    // guard.
    std::lock_guard lock(overrideMutex());
    if (cacheOverride()) return *cacheOverride();
  }
  return std::filesystem::path(g_get_user_cache_dir()) / "thumbnails";
}

// Passing nullopt removes the override, so cacheDirectory goes back to the user's cache folder.
void FileThumbnail::setCacheDirectory(std::optional<std::filesystem::path> directory) {
  std::lock_guard lock(overrideMutex());
  cacheOverride() = std::move(directory);
}

std::filesystem::path FileThumbnail::thumbnailPathFor(const std::filesystem::path& file, Size size) {
  const std::string uri = fileURI(file);
  const GString digest(g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1));
  return cacheDirectory() / folderName(size) / (std::string(digest.get()) + ".png");
}

bool FileThumbnail::setThumbnailForFile(const std::filesystem::path& file, const graphics::Image& image,
                                        Size size, std::string& error) {
  std::error_code code;
  // Reading the modification time doubles as the existence test: a missing file sets the error
  // code checked below.
  const auto modified = std::filesystem::last_write_time(file, code);
  const std::string uri = file.is_absolute() ? fileURI(file) : std::string();
  if (code || uri.empty()) {
    error = "no such file: " + file.string();
    return false;
  }
  // The longer side decides: for Normal, 128 x 90 is accepted and 200 x 90 is refused, since
  // images are not scaled down here.
  if (image.isEmpty() || std::max(image.pixelWidth(), image.pixelHeight()) > maximumSide(size)) {
    error = "the picture does not fit the thumbnail size";
    return false;
  }
  auto png = imageio::ImageDestination::create(imageio::kTypePng);
  if (!png) {
    error = "PNG cannot be written";
    return false;
  }
  png->addImage(image);
  auto bytes = png->finalize();
  // The size test also guards the insert below, whose offset of 33 must lie within the encoded
  // bytes.
  if (!bytes || bytes->size() < kAfterHeader) {
    error = "the thumbnail could not be encoded";
    return false;
  }
  // The file clock's epoch is not fixed by the standard, so the time is converted to the system
  // clock before it is cut to whole seconds.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(modified).time_since_epoch())
                           .count();
  std::vector<uint8_t> chunks = textChunk("Thumb::URI", uri);
  const auto mtime = textChunk("Thumb::MTime", std::to_string(seconds));
  chunks.insert(chunks.end(), mtime.begin(), mtime.end());
  bytes->insert(bytes->begin() + kAfterHeader, chunks.begin(), chunks.end());

  const auto target = thumbnailPathFor(file, size);
  // Thumbnails show what a user keeps, so the cache folder is theirs alone,
  // as the freedesktop thumbnail rules ask.
  if (std::filesystem::create_directories(target.parent_path(), code))
    std::filesystem::permissions(target.parent_path(), std::filesystem::perms::owner_all, code);
  if (!AtomicFile::write(target, *bytes)) {
    error = "the thumbnail could not be written to " + target.string();
    return false;
  }
  // The result of this step is not checked: the thumbnail is already in place, so the call still
  // reports success.
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, code);
  return true;
}

}  // namespace plat::ui
