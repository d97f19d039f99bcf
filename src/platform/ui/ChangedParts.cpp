/*
 * Remembers which regions changed in each of the latest versions, so a reader holding an older
 * version can learn what to bring up to date. Each record adds one version and one entry, and
 * partsSince joins the entries after the given version. An empty optional means the changes cannot
 * be told, unlike an empty list, which means none.
 */
#include "platform/ui/ChangedParts.h"

#include <algorithm>

#include "platform/graphics/FoldRects.h"

namespace plat::ui {

void ChangedParts::record(std::optional<Regions> changed) {
  ++version_;
  if (changed) changed = folded(std::move(*changed));
  parts_.push_back(std::move(changed));
  if (parts_.size() > kKept) parts_.pop_front();
}

gpu::Region ChangedParts::united(const gpu::Region& a, const gpu::Region& b) {
  // An empty region must not count, or its origin would stretch the union.
  if (a.width == 0 || a.height == 0) return b;
  if (b.width == 0 || b.height == 0) return a;
  const uint32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

gpu::Region ChangedParts::united(const Regions& parts) {
  gpu::Region all;
  for (const gpu::Region& part : parts) all = united(all, part);
  return all;
}

Regions ChangedParts::folded(Regions parts) {
  std::erase_if(parts, [](const gpu::Region& part) { return part.width == 0 || part.height == 0; });
  graphics::foldToAtMost(
      parts, kMaxParts, [](const gpu::Region& a, const gpu::Region& b) { return united(a, b); },
      [](const gpu::Region& part) { return double(part.width) * part.height; });
  return parts;
}

std::optional<Regions> ChangedParts::partsSince(uint64_t version) const {
  // At version 10 with 4 entries kept, asking since 6 joins all four, since 5 fails because an
  // entry is gone, and since 10 gives an empty list.
  if (version > version_ || version_ - version > parts_.size()) return std::nullopt;
  Regions changed;
  for (auto it = parts_.end() - ptrdiff_t(version_ - version); it != parts_.end(); ++it) {
    if (!*it) return std::nullopt;
    changed.insert(changed.end(), (*it)->begin(), (*it)->end());
  }
  return folded(std::move(changed));
}

std::optional<gpu::Region> ChangedParts::since(uint64_t version) const {
  const auto parts = partsSince(version);
  if (!parts) return std::nullopt;
  return united(*parts);
}

}  // namespace plat::ui
