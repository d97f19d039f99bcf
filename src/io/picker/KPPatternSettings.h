/*
 * Keeps the index of the tapped tab and offers it through currentCategory. A tap reaches the
 * controller as the collection view's delegate and changes nothing else, so a host has to ask for
 * the category; no notification is sent from here.
 */
#pragma once

// A two-tab strip ("Gradients", "Colors") that only remembers the chosen tab.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPPatternSettings : public plat::ui::ViewController,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegate {
 public:
  // 0 stands for "Gradients" and 1 for "Colors", following the order of mSettingNames.
  int64_t currentCategory() const { return mCurrentCatagory; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override {
    // Zero until viewDidLoad has filled the names.
    return static_cast<int64_t>(mSettingNames.size());
  }
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override {
    mCurrentCatagory = indexPath.item;
  }

 protected:
  // An instance must be owned by a shared_ptr, because viewDidLoad calls shared_from_this.
  KPPatternSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void layoutStrip();

  // Replaced by a new object on each layoutStrip call, so don't hold on to an old one.
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  int64_t mCurrentCatagory = 0;
  std::vector<std::string> mSettingNames;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
};
