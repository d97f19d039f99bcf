#pragma once

// A value remembered per layer image, keyed by the image object itself. An
// image that has gone is forgotten with it, so a new image never inherits
// what an earlier one (perhaps at the same address) was given.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class KPMetalImage;

template <class T>
class KPImageMemory {
 public:
  std::optional<T> valueFor(const std::shared_ptr<KPMetalImage>& image) const {
    for (const auto& [key, value] : entries_)
      if (!key.owner_before(image) && !image.owner_before(key) && !key.expired()) return value;
    return std::nullopt;
  }
  void setValueFor(const std::shared_ptr<KPMetalImage>& image, T value) {
    std::erase_if(entries_, [&](const Entry& e) {
      return e.first.expired() || (!e.first.owner_before(image) && !image.owner_before(e.first));
    });
    entries_.emplace_back(image, std::move(value));
  }
  void clear() { entries_.clear(); }

 private:
  using Entry = std::pair<std::weak_ptr<KPMetalImage>, T>;
  std::vector<Entry> entries_;
};
