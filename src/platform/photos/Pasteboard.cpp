/*
 * Reads and writes images, URLs and text through a replaceable backend that stores bytes by type.
 * One mutex guards the backend pointer and each call on it; decoding, encoding and file reading
 * happen outside the lock, so a large picture doesn't hold up other threads. Readers try a fixed
 * list of types in order of preference, and writers replace the whole contents in one setItems
 * call.
 */
#include "platform/photos/Pasteboard.h"

#include "platform/photos/MemoryPasteboardBackend.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLComponents.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plat::photos {

namespace {

// Order is preference: if the backend offers both JPEG and PNG, the PNG is taken, whatever order
// the backend lists them in.
constexpr std::array kImageTypes{"image/png", "image/jpeg", "image/webp", "image/heic", "image/heif"};
constexpr const char* kUriListType = "text/uri-list";
constexpr std::array kTextTypes{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::optional<graphics::Image> decoded(std::vector<uint8_t> data) {
  auto source = imageio::ImageSource::createWithData(std::move(data));
  return source ? source->createUprightImage() : std::nullopt;
}

}  // namespace

Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard(std::make_shared<MemoryPasteboardBackend>());
  return pasteboard;
}

Pasteboard::Pasteboard(std::shared_ptr<PasteboardBackend> backend) : backend_(std::move(backend)) {}

void Pasteboard::setBackend(std::shared_ptr<PasteboardBackend> backend) {
  std::lock_guard lock(mutex_);
  // A null backend means a fresh, empty memory one, so backend_ can be used after this without a
  // null check.
  backend_ = backend ? std::move(backend) : std::make_shared<MemoryPasteboardBackend>();
}

// The caller must hold mutex_; taking it here would deadlock, as std::mutex can't be locked twice
// by one thread.
std::optional<std::string> Pasteboard::firstImageType() const {
  const auto types = backend_->types();
  for (const char* wanted : kImageTypes) {
    if (std::find(types.begin(), types.end(), wanted) != types.end()) return std::string(wanted);
  }
  return std::nullopt;
}

bool Pasteboard::hasImages() const {
  std::lock_guard lock(mutex_);
  return firstImageType().has_value();
}

bool Pasteboard::hasURLs() const {
  // No lock here, because url() takes it itself.
  return url().has_value();
}
bool Pasteboard::hasStrings() const {
  return string().has_value();
}

std::optional<graphics::Image> Pasteboard::image() const {
  std::optional<std::vector<uint8_t>> data;
  {
    std::lock_guard lock(mutex_);
    // Type and data are read under one lock, so the backend can't be swapped between the two
    // calls.
    if (const auto type = firstImageType()) data = backend_->dataForType(*type);
  }
  if (!data) return std::nullopt;
  if (data->size() > kMaximumImageBytes) {
    logWarning("Pasted image of {} bytes is too large", data->size());
    return std::nullopt;
  }
  return decoded(std::move(*data));
}

std::optional<std::string> Pasteboard::url() const {
  std::optional<std::vector<uint8_t>> data;
  {
    std::lock_guard lock(mutex_);
    data = backend_->dataForType(kUriListType);
  }
  if (!data) return std::nullopt;
  const std::string list(data->begin(), data->end());
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (!line.empty() && line.front() != '#') return line;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> Pasteboard::string() const {
  std::lock_guard lock(mutex_);
  for (const char* type : kTextTypes) {
    if (auto data = backend_->dataForType(type)) return std::string(data->begin(), data->end());
  }
  return std::nullopt;
}

int64_t Pasteboard::changeCount() const {
  std::lock_guard lock(mutex_);
  return backend_->changeCount();
}

bool Pasteboard::setImage(const graphics::Image& image) {
  // The image is encoded before the lock is taken, and a failure returns false with the old
  // contents untouched.
  auto png = imageio::ImageDestination::create(imageio::kTypePng);
  if (!png) return false;
  png->addImage(image.uprightImage());
  auto data = png->finalize();
  if (!data) return false;
  std::lock_guard lock(mutex_);
  backend_->setItems({{"image/png", std::move(*data)}});
  return true;
}

void Pasteboard::setURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  // Stored twice: as a URI list, whose lines end in CRLF, and as plain text without the line
  // ending for text fields.
  backend_->setItems({{kUriListType, bytesOf(url + "\r\n")}, {"text/plain;charset=utf-8", bytesOf(url)}});
}

void Pasteboard::setString(const std::string& text) {
  std::lock_guard lock(mutex_);
  backend_->setItems({{"text/plain;charset=utf-8", bytesOf(text)}});
}

std::optional<graphics::Image> Pasteboard::imageOrImageAtURL() const {
  if (auto pasted = image()) return pasted;
  const auto link = url();
  if (!link) return std::nullopt;
  const auto path = URLComponents(*link).filePath();
  if (!path) {
    logInfo("Pasteboard URL is not a file URL; not fetched");
    return std::nullopt;
  }
  // The size limit for pasted data applies to files as well.
  auto data = FileUtils::readFile(*path, kMaximumImageBytes);
  if (!data) return std::nullopt;
  return decoded(std::move(*data));
}

}  // namespace plat::photos
