#pragma once

// A sliding strip's delegate that serves a fixed list of items per level and
// writes down every call it gets, with what the strip showed at that moment.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kova/panels/KPSlidingStrip.h"
#include "kova/panels/KPSlidingStripDelegate.h"
#include "platform/ui/CollectionView.h"

namespace kovatest {

class RecordingStripDelegate : public KPSlidingStripDelegate {
 public:
  std::map<uint64_t, std::vector<std::pair<std::string, std::string>>> items;
  std::map<uint64_t, int64_t> glow;
  std::vector<std::string> log;
  // The root strip, to note whether a child is still pushed at configure.
  std::weak_ptr<KPSlidingStrip> root;

  void configure(plat::ui::CollectionView& view, uint64_t level) override {
    const auto strip = root.lock();
    log.push_back("configure " + std::to_string(level) + " selected " +
                  std::to_string(view.indexPathsForSelectedItems().size()) +
                  (strip && strip->pushedStrip() ? " child pushed" : ""));
  }
  int64_t numberOfItems(uint64_t level) override { return static_cast<int64_t>(items[level].size()); }
  std::pair<std::string, std::string> item(int64_t index, uint64_t level) override {
    return items[level].at(static_cast<size_t>(index));
  }
  int64_t glowIndex(uint64_t level) override {
    const auto found = glow.find(level);
    return found == glow.end() ? -1 : found->second;
  }
  void didSelect(int64_t index, uint64_t level) override {
    log.push_back("select " + std::to_string(index) + " at " + std::to_string(level));
  }
  void didDeselect(int64_t index, uint64_t level) override {
    log.push_back("deselect " + std::to_string(index) + " at " + std::to_string(level));
  }
  void willGoBack() override {
    const auto strip = root.lock();
    log.push_back(std::string("willGoBack") + (strip && strip->pushedStrip() ? " child pushed" : ""));
  }
  void didGoBack() override { log.emplace_back("didGoBack"); }

  // `count` items named "Item i" with the shipped icons.
  void fill(uint64_t level, size_t count) {
    static const char* const icons[] = {"layersSectionShadow", "mainTabFilter", "transformSectionBlend",
                                        "editorCatagoryTools"};
    items[level].clear();
    for (size_t i = 0; i < count; ++i)
      items[level].emplace_back("Item " + std::to_string(i), icons[i % std::size(icons)]);
  }
};

}  // namespace kovatest
