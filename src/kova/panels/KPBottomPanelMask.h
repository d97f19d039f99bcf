#pragma once

// The panel of the mask section: under the title "MASK", one sliding strip
// with two levels. Level 0: Erase and Restore, a pair of radio buttons over
// the editor state's mode; Auto, which glows; Actions, which pushes level 1;
// and Mask Tool, which shows the current tool's icon and stays selected
// while the section's tool selector is open. Level 1: Clear, Invert, Clip Up
// and Blur/Shrink. The panel switches the mode itself, asking its delegate
// before every switch whether the tool can restore, and says what happened
// in the toast; everything else goes to the delegate, held weakly (calls
// are skipped while there is none). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kova/panels/KPSlidingBottomPanel.h"
#include "kova/panels/KPSlidingStripDelegate.h"

class KPBottomPanelMaskDelegate;
class KPSlidingStrip;

enum class KPMaskButtonTypes { erase, restore, autoMask, action, tools, clear, invert, clipUp, blur };

class KPBottomPanelMask : public KPSlidingBottomPanel, public KPSlidingStripDelegate {
 public:
  struct Item {
    std::string name;  // localised
    std::string icon;
    KPMaskButtonTypes type;
  };

  std::shared_ptr<KPBottomPanelMaskDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPBottomPanelMaskDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<KPSlidingStrip>& slidingStrip() const { return slidingStrip_; }
  int64_t currentOrientation() const { return currentOrientation_; }
  const std::vector<Item>& topCellInfo() const { return topCellInfo_; }
  const std::vector<Item>& toolsCellInfo() const { return toolsCellInfo_; }
  bool updatePending() const { return updatePending_; }
  int64_t toolButtonIndex() const { return toolButtonIndex_; }
  int64_t eraseButtonIndex() const { return eraseButtonIndex_; }
  int64_t restoreButtonIndex() const { return restoreButtonIndex_; }

  // Deselects the shown level's items, at level 0 all but the mode items.
  void deselectAllExceptMode();
  // Shows the current mask tool's icon (once level 1 has gone, when it shows).
  void updateToolItem();
  // Selects an item of the shown row, animated.
  void selectItem(int64_t index);
  // Deselects the shown level's item of this type (index 0 when it has none).
  void deselectItem(KPMaskButtonTypes type);
  // Switches between erase and restore when the tool allows, and says so.
  void toggleMaskMode();
  // Selects the mode item that matches the editor state.
  void refreshModeSelection();

  void configure(plat::ui::CollectionView& collectionView, uint64_t level) override;
  int64_t numberOfItems(uint64_t level) override;
  std::pair<std::string, std::string> item(int64_t index, uint64_t level) override;
  int64_t glowIndex(uint64_t level) override;
  void didSelect(int64_t index, uint64_t level) override;
  void didDeselect(int64_t index, uint64_t level) override;
  void didGoBack() override;
  void willGoBack() override;

 protected:
  KPBottomPanelMask();

  void loadView() override;
  void viewDidLoad() override;
  void panelDidClose() override;
  void panelWillClose() override;

 private:
  const std::vector<Item>* itemsOfLevel(uint64_t level) const;
  // Calls `call` on the delegate when there is one.
  template <class Call>
  void tell(Call call);
  void selectLevel0Mode(plat::ui::CollectionView& row, bool animated);

  std::weak_ptr<KPBottomPanelMaskDelegate> delegate_;
  std::shared_ptr<KPSlidingStrip> slidingStrip_;
  int64_t currentOrientation_;
  std::vector<Item> topCellInfo_;
  std::vector<Item> toolsCellInfo_;
  bool updatePending_ = false;
  int64_t toolButtonIndex_ = 0;
  int64_t eraseButtonIndex_ = 0;
  int64_t restoreButtonIndex_ = 0;
};
