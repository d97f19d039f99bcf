#pragma once

// The transform page's strip: aspect lock and snapping (switched here, in
// the preferences, before the page hears of it), fit to base and the two
// flips. A tap clears its highlight 0.1 s later. Main thread only.

#include <memory>

#include "classic/pages/KPItemBottomStrip.h"

class KPTransformBottomStripDelegate;

class KPTransformBottomStrip : public KPItemBottomStrip {
 public:
  static constexpr double kReloadDelay = 0.1;
  static constexpr int kItemCount = 5;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout() override;
  void deselectAll() override;
  // Both editions' taps do the same.
  void itemSelectedAtIndexX(int64_t index) override { itemSelected(index); }
  void itemSelectedAtIndexClassic(int64_t index) override { itemSelected(index); }

  std::shared_ptr<KPTransformBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPTransformBottomStripDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  KPTransformBottomStrip() = default;
  void viewDidLoad() override;

 private:
  void itemSelected(int64_t index);
  void refreshToggleIcons();

  std::weak_ptr<KPTransformBottomStripDelegate> delegate_;
};
