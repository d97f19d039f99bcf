#pragma once

// The album strip along the bottom of the Photos source: one cell per album
// of the album service, in one sideways-scrolling row. A tap tells the
// delegate the album's index. An album that has fetched its assets is
// redrawn with its exact count and a new thumbnail. The list and the cells
// are touched on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

class KPAlbum;
class oZPhotoAlbumListDelegate;

class oZPhotoAlbumListView : public plat::ui::View,
                             public plat::ui::CollectionViewDataSource,
                             public plat::ui::CollectionViewDelegate {
 public:
  static constexpr double kLineSpacing = 8;

  ~oZPhotoAlbumListView() override;

  std::shared_ptr<oZPhotoAlbumListDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZPhotoAlbumListDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  // nullopt until the service first answered.
  const std::optional<std::vector<std::shared_ptr<KPAlbum>>>& albums() const { return albums_; }

  void reloadAlbumsAndSelect(int64_t index);
  void updateAlbumThumb(int64_t index);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  explicit oZPhotoAlbumListView(plat::Rect frame = {});
  void didMake() override;

 private:
  void initializeViews();
  void initializePhotoLibrary();
  void albumLoaded(const void* album);
  // Queries the albums and, on the main queue, stores them, reloads and selects `index`.
  void loadAlbumsAndSelect(int64_t index);

  std::shared_ptr<plat::ui::View> separator_;
  std::weak_ptr<oZPhotoAlbumListDelegate> delegate_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::optional<std::vector<std::shared_ptr<KPAlbum>>> albums_;
};
