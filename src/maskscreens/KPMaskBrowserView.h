#pragma once

// The mask library screen's grid host: a black view holding the grid of a
// fresh library listing, forwarding edit mode, selection and deletion.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Forward.h"
#include "platform/ui/View.h"

class KPMaskBrowserViewDelegate;
class KPMaskGridView;

class KPMaskBrowserView : public plat::ui::View {
 public:
  static constexpr double kSnapshotHold = 0.3;

  // Indices 0 to count - 1 of a fresh listing.
  static std::vector<int32_t> allMasksOfFreshLibrary();

  void setDelegate(const std::shared_ptr<KPMaskBrowserViewDelegate>& delegate);
  const std::shared_ptr<KPMaskGridView>& maskGridView() const { return maskGridView_; }
  const std::shared_ptr<plat::ui::ImageView>& snapshotView() const { return snapshotView_; }

  void enterEditMode(bool on);
  std::vector<int32_t> selectedMasks() const;
  // After the library has deleted the selected items: animates their
  // removal, then covers the grid with a snapshot while it is reloaded.
  void deleteSelected();
  // A fresh listing, back to mode 1.
  void resetAll();

 protected:
  explicit KPMaskBrowserView(plat::Rect frame);

 private:
  void coverWithSnapshotAndReset();

  std::shared_ptr<KPMaskGridView> maskGridView_;
  std::shared_ptr<plat::ui::ImageView> snapshotView_;
};
