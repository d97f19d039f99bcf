#pragma once

// The mask page's strip of six items: in the classic edition View, Clear,
// Invert, Blur/Shrink, Settings and Mask Tool; in the others Clear, Invert,
// Clip Up, Blur/Shrink, Settings and Mask Tool. A tap asks the page; the
// one-shot items (clear, invert, clip up) are unhighlighted right after, the
// panel items stay highlighted until the page deselects them. The last item
// always shows the current tool's icon and is highlighted while the picker
// is open; deselectAll never touches it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "classic/pages/KPItemBottomStrip.h"

class KPMaskBottomStripDelegate;

class KPMaskBottomStrip : public KPItemBottomStrip {
 public:
  static constexpr int64_t kToolRow = 5;
  static constexpr double kSelectionDelay = 0.05;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout() override;
  void itemSelectedAtIndexX(int64_t index) override;
  void itemSelectedAtIndexClassic(int64_t index) override;
  void updateMaskToolIcon();
  void selectMaskTool();
  void deselectMaskTool();
  void deselectAll() override;

  std::shared_ptr<KPMaskBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPMaskBottomStripDelegate> delegate) { delegate_ = std::move(delegate); }

 protected:
  KPMaskBottomStrip() = default;
  void viewDidLoad() override;
  std::string iconForItem(size_t row) const override;

 private:
  void send(void (KPMaskBottomStripDelegate::*request)());
  void selectIn(bool classic, int64_t index);
  void later(void (KPMaskBottomStrip::*step)());
  void doSelectMaskTool();
  void doDeselectMaskTool();
  void doDeselectAll();

  std::weak_ptr<KPMaskBottomStripDelegate> delegate_;
};
