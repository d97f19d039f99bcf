#pragma once

// The Home page's strip: crop, canvas size, cast shadow, light wrap, blend
// and camera fill in the main and Kova editions; merge, swap layers, cast shadow and
// blend in the classic edition. A tap sends one request to the delegate and
// clears the highlight 0.1 s later, except on Blend, which stays selected
// while its panel is shown. It holds no editing state. Main thread only.

#include <cstdint>
#include <memory>

#include "classic/pages/KPItemBottomStrip.h"

class KPHomeBottomStripDelegate;

class KPHomeBottomStrip : public KPItemBottomStrip {
 public:
  static constexpr double kReloadDelay = 0.1;
  // The main edition's Blend item, which keeps its selection.
  static constexpr int64_t kBlendItem = 4;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout() override;
  void deselectAll() override;
  void itemSelectedAtIndexX(int64_t index) override;
  void itemSelectedAtIndexClassic(int64_t index) override;

  std::shared_ptr<KPHomeBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPHomeBottomStripDelegate> delegate) { delegate_ = std::move(delegate); }

 protected:
  KPHomeBottomStrip() = default;
  void viewDidLoad() override;

 private:
  void reloadLater();
  void send(void (KPHomeBottomStripDelegate::*request)());

  std::weak_ptr<KPHomeBottomStripDelegate> delegate_;
};
