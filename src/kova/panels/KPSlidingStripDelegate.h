#pragma once

// What a sliding strip shows and whom it tells. The level passed is always
// the asking strip's own, so one adopter can serve a root strip and the
// children pushed on it.

#include <cstdint>
#include <string>
#include <utility>

namespace plat::ui {
class CollectionView;
}  // namespace plat::ui

class KPSlidingStripDelegate {
 public:
  virtual ~KPSlidingStripDelegate() = default;

  // The strip has built its row, or a child has been popped off it: set the
  // selection mode and the selected items of the level.
  virtual void configure(plat::ui::CollectionView& collectionView, uint64_t level) = 0;
  virtual int64_t numberOfItems(uint64_t level) = 0;
  // The item's localised name and its icon's image name.
  virtual std::pair<std::string, std::string> item(int64_t index, uint64_t level) = 0;
  // The item that shows the glow, -1 for none.
  virtual int64_t glowIndex(uint64_t level) = 0;
  virtual void didSelect(int64_t index, uint64_t level) = 0;
  virtual void didDeselect(int64_t index, uint64_t level) = 0;
  // The child's back button was tapped; its slide-back starts right after.
  virtual void willGoBack() = 0;
  // The slide-back has ended, the child is gone and configure has run.
  virtual void didGoBack() = 0;
};
