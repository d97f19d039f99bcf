/*
 * Filters dropped paths by extension and decodes the images among them away from the main queue.
 * The extension alone decides what counts as an image; whether the content is readable shows only
 * when loadImages decodes it.
 */
#include "platform/ui/DropSession.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/View.h"

namespace plat::ui {

namespace {

std::string lowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

}  // namespace

// Without a view the window point comes back unchanged.
Point DropSession::locationInView(const View* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

// Only the item's extension is lowered: "A.PNG" matches ".png" in the list but would not match
// ".PNG".
std::vector<std::filesystem::path> DropSession::itemsWithExtensions(
    const std::vector<std::string>& extensions) const {
  std::vector<std::filesystem::path> found;
  for (const auto& item : items_) {
    if (std::find(extensions.begin(), extensions.end(), lowerExtension(item)) != extensions.end()) {
      found.push_back(item);
    }
  }
  return found;
}

bool DropSession::hasItemsWithExtensions(const std::vector<std::string>& extensions) const {
  return !itemsWithExtensions(extensions).empty();
}

const std::vector<std::string>& DropSession::imageExtensions() {
  static const std::vector<std::string> extensions{".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif"};
  return extensions;
}

// Each file is a task of its own, and nothing here ties the order of the callbacks to the order of
// the items. The tasks copy the path and callbacks, so the session may be gone before they run.
// Items with other extensions are passed over without a callback.
void DropSession::loadImages(std::function<void(graphics::Image)> loaded,
                             std::function<void(const std::filesystem::path&)> unreadable) const {
  for (const auto& path : itemsWithExtensions(imageExtensions())) {
    DispatchQueue::global().async([loaded, unreadable, path] {
      const auto source = imageio::ImageSource::createWithFile(path);
      auto image = source ? source->createUprightImage() : std::nullopt;
      if (!image) {
        logWarning("Dropped file {} is not a readable image", path.string());
        if (unreadable) DispatchQueue::main().async([unreadable, path] { unreadable(path); });
        return;
      }
      DispatchQueue::main().async([loaded, image = std::move(*image)] { loaded(image); });
    });
  }
}

}  // namespace plat::ui
