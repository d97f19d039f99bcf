#pragma once

// The settings of the mask from a shape: a strip of the 35 stock figures
// and invert. Choosing a figure other than the current one covers the app
// with "Creating..." and the next render tick hands the figure's picture
// (dark where the figure is, at most 1024 px on its longer side) to the
// texture tool; choosing the current one again does nothing. The chosen
// figure outlives the panel, so the strip reopens on it. Invert is only
// written: the tool reads it whenever it renders. Main thread only.

#include <memory>

#include "core/KPRenderLoop.h"
#include "maskscreens/oZMaskSettings.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace plat::ui {
class CollectionView;
}
class oZImage;

class oZObjectMaskSettings : public oZMaskSettings,
                             public KPRenderLoop,
                             public plat::ui::CollectionViewDataSource,
                             public plat::ui::CollectionViewDelegate {
 public:
  static constexpr int kShapeCount = 35;

  // The picture of stock figure `index` (1 to 35) as the tool gets it;
  // null for 0 or a missing picture.
  static std::shared_ptr<oZImage> shapePicture(int index);

  bool needsCreateImage() const { return needsCreateImage_; }
  std::shared_ptr<plat::ui::CollectionView> objectList() const { return objectList_.lock(); }
  std::shared_ptr<oZCheckButtonView> invertSwitch() const { return invertSwitch_.lock(); }
  std::shared_ptr<plat::ui::Label> textLabel() const { return textLabel_.lock(); }

  void runRenderLoop() override;
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  oZObjectMaskSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void selectCurrentShape();

  std::weak_ptr<plat::ui::CollectionView> objectList_;
  std::weak_ptr<oZCheckButtonView> invertSwitch_;
  std::weak_ptr<plat::ui::Label> textLabel_;
  bool needsCreateImage_ = false;
};
