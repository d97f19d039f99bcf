#pragma once

// The general pasteboard: images, URLs and text, over a pluggable backend
// (memory by default; the desktop clipboard once the interface plugs it in).
// Images travel as PNG; any image type the image reader knows is accepted.
// Safe from any thread.

#include "platform/graphics/Image.h"
#include "platform/photos/PasteboardBackend.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plat::photos {

class Pasteboard {
 public:
  // Pasted images larger than this (in bytes of encoded data) are refused.
  static constexpr size_t kMaximumImageBytes = 256u << 20;

  static Pasteboard& general();
  explicit Pasteboard(std::shared_ptr<PasteboardBackend> backend);

  void setBackend(std::shared_ptr<PasteboardBackend> backend);

  bool hasImages() const;
  bool hasURLs() const;
  bool hasStrings() const;
  // The first image item, decoded upright; empty when none decodes.
  std::optional<graphics::Image> image() const;
  // The first URL of the URI list.
  std::optional<std::string> url() const;
  std::optional<std::string> string() const;
  int64_t changeCount() const;

  // Each replaces the pasteboard's contents.
  bool setImage(const graphics::Image& image);
  void setURL(const std::string& url);
  void setString(const std::string& text);

  // The image, or else the picture of the file the URL names (file URLs
  // only: a paste never waits on the network).
  std::optional<graphics::Image> imageOrImageAtURL() const;

 private:
  std::optional<std::string> firstImageType() const;
  mutable std::mutex mutex_;
  std::shared_ptr<PasteboardBackend> backend_;
};

}  // namespace plat::photos
