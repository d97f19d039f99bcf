#pragma once

// The panel of the transform section: under the title "TRANSFORM", one
// sliding strip. Level 0 holds five actions on the current layer (Settings,
// Flip H, Flip V, Fit to Base, Blend), each passed to the delegate; Settings
// then pushes level 1, the two toggles Aspect and Snap, which are the
// preferences aspectLock and snapToEdge. Level 1 allows several selections
// and a selected toggle means "on": every tap inverts its preference, writes
// the preferences file at once, says the new value in the toast and shows
// the toggle's icon for it. A level-0 item stays selected until the section
// calls deselectAll. The delegate is held weakly; calls are skipped while
// there is none. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kova/panels/KPSlidingBottomPanel.h"
#include "kova/panels/KPSlidingStripDelegate.h"

class KPBottomPanelTransformDelegate;
class KPSlidingStrip;

class KPBottomPanelTransform : public KPSlidingBottomPanel, public KPSlidingStripDelegate {
 public:
  struct Item {
    std::string name;  // localised
    std::string icon;
  };

  std::shared_ptr<KPBottomPanelTransformDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPBottomPanelTransformDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<KPSlidingStrip>& slidingStrip() const { return slidingStrip_; }
  const std::vector<Item>& topCellInfo() const { return topCellInfo_; }
  const std::vector<Item>& settingsCellInfo() const { return settingsCellInfo_; }

  // Clears the selection of level 0, without animation.
  void deselectAll();
  // 0 inverts aspectLock, 1 snapToEdge; saves and says the new value.
  void toggleSetting(int64_t index);

  void configure(plat::ui::CollectionView& collectionView, uint64_t level) override;
  int64_t numberOfItems(uint64_t level) override;
  std::pair<std::string, std::string> item(int64_t index, uint64_t level) override;
  int64_t glowIndex(uint64_t) override { return -1; }
  void didSelect(int64_t index, uint64_t level) override;
  void didDeselect(int64_t index, uint64_t level) override;
  void willGoBack() override {}
  void didGoBack() override {}

 protected:
  KPBottomPanelTransform() = default;

  void loadView() override;
  void viewDidLoad() override;
  void panelDidClose() override;
  void panelWillClose() override;

 private:
  static Item settingItem(int64_t index);
  const std::vector<Item>* itemsOfLevel(uint64_t level) const;
  // Shows the toggle's icon for its new value, keeping its selection.
  void refreshSettingItem(int64_t index);

  std::weak_ptr<KPBottomPanelTransformDelegate> delegate_;
  std::shared_ptr<KPSlidingStrip> slidingStrip_;
  std::vector<Item> topCellInfo_;
  std::vector<Item> settingsCellInfo_;
};
