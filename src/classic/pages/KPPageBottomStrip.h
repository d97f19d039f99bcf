#pragma once

// The strip of controls that a page shows in the page-tool area under the
// canvas. The base strip is empty; the pages' strips fill it and override the
// hooks they need. Strips of items build on the helpers here: one row of
// cells in a collection view that fills the strip, sized from its layout.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {
class CollectionView;
class CollectionViewCell;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPPageBottomStrip : public plat::ui::ViewController {
 public:
  // Clears the selected item.
  virtual void deselectAll() {}
  // The tab of the page shown was tapped again.
  virtual void shrink() {}
  // The page is about to appear: refresh the items.
  virtual void updateUI() {}

  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_.lock(); }

 protected:
  static constexpr double kDefaultWidth = 375;
  static constexpr double kDefaultHeight = 56;
  using CellFactory = std::function<std::shared_ptr<plat::ui::CollectionViewCell>(plat::Rect frame)>;

  KPPageBottomStrip() = default;
  void viewDidLoad() override;

  // The root view with the collection view filling it; `onLayout` runs on
  // every layout pass of the root.
  void loadStripView(std::function<void()> onLayout);
  // Cells are made at the item size of the strip's layout (a default before
  // there is one).
  void registerStripCell(CellFactory make, const std::string& reuseIdentifier);
  // One row scrolling sideways, items 1 point apart and 1 point in from the
  // ends; kept as mFlowLayout.
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& makeStripLayout();
  // Clear backgrounds, `self` as the strip's delegate and data source, no
  // scroll indicator, and `self->getLayout()` set without animation.
  template <class Strip>
  void attachStrip(const std::shared_ptr<Strip>& self) {
    attachStrip(std::shared_ptr<plat::ui::CollectionViewDelegate>(
                    self, static_cast<plat::ui::CollectionViewDelegate*>(
                              static_cast<plat::ui::CollectionViewDelegateFlowLayout*>(self.get()))),
                std::shared_ptr<plat::ui::CollectionViewDataSource>(
                    self, static_cast<plat::ui::CollectionViewDataSource*>(self.get())),
                [&self] { return self->getLayout(); });
  }
  void attachStrip(std::shared_ptr<plat::ui::CollectionViewDelegate> delegate,
                   std::shared_ptr<plat::ui::CollectionViewDataSource> source,
                   const std::function<std::shared_ptr<plat::ui::CollectionViewFlowLayout>()>& layout);
  // Items `width` wide and as tall as the strip.
  void setItemWidth(double width);
  // The section inset that centres `count` items in `view` (none when they
  // do not fit).
  plat::ui::EdgeInsets centredItemsInset(const plat::ui::CollectionView& view, size_t count) const;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;

 private:
  std::weak_ptr<plat::ui::CollectionView> collectionView_;
};
