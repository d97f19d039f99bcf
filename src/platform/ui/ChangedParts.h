#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace plat::ui {

// A few parts of an image (its pixels); one region is one such part.
struct Regions : std::vector<gpu::Region> {
  using std::vector<gpu::Region>::vector;
  Regions(const gpu::Region& region) : std::vector<gpu::Region>{region} {}  // NOLINT: one part converts
};

// The part of an image (its pixels) that each of its last versions changed,
// so that whoever holds an earlier version can tell where the current one
// can differ from it and redo only that part.
class ChangedParts {
 public:
  // A new version that differs from the one before only inside `changed`
  // (nowhere for no or empty regions), or anywhere (none).
  void record(std::optional<Regions> changed);
  // How many versions have been recorded.
  uint64_t version() const { return version_; }
  // The part of the current version that can differ from version
  // `version`: empty when the same, none when that is not known.
  std::optional<gpu::Region> since(uint64_t version) const;
  // The same as a few parts (at most kMaxParts).
  std::optional<Regions> partsSince(uint64_t version) const;
  // The smallest region holding all the parts.
  static gpu::Region united(const Regions& parts);
  // `parts` without empty ones, folded to at most kMaxParts.
  static Regions folded(Regions parts);
  static constexpr size_t kMaxParts = 8;
  // The smallest region holding both parts (an empty one adds nothing).
  static gpu::Region united(const gpu::Region& a, const gpu::Region& b);

 private:
  // How many of the last versions keep their changed part.
  static constexpr size_t kKept = 8;

  uint64_t version_ = 0;
  // The changed parts of the last versions, the latest last.
  std::deque<std::optional<Regions>> parts_;
};

}  // namespace plat::ui
