#pragma once

// The Photos source's content: the album strip over the asset grid, fed by
// the album service. Picking an album in the strip switches the grid; a
// library change keeps the grid on its album, or moves grid and strip to the
// first album when it went away. Without any album both stay empty.
// Main thread; the service's answers hop here first.

#include <cstdint>
#include <memory>
#include <vector>

#include "io/photos/oZPhotoAlbumListDelegate.h"
#include "platform/ui/View.h"

class KPAlbum;
class oZPhotoAlbumListView;
class oZPhotoBrowserViewDelegate;
class oZPhotoGridView;

class oZPhotoBrowserView : public plat::ui::View, public oZPhotoAlbumListDelegate {
 public:
  static constexpr double kStripHeight = 110;

  // Process-wide: the list index of the album last chosen in the strip.
  static int64_t rememberedAlbumIndex();
  static void setRememberedAlbumIndex(int64_t index);

  ~oZPhotoBrowserView() override;

  std::shared_ptr<oZPhotoBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZPhotoBrowserViewDelegate>& delegate);
  const std::shared_ptr<oZPhotoAlbumListView>& albumList() const { return albumList_; }
  const std::shared_ptr<oZPhotoGridView>& grid() const { return grid_; }

  void initializeWithAlbums(const std::vector<std::shared_ptr<KPAlbum>>& albums);
  void scrollToLastPosition();
  void photoAlbumSelected(int64_t index) override;
  void onAlbumChanged();

 protected:
  using View::View;
  oZPhotoBrowserView() = default;
  void didMake() override;

 private:
  void initialize();
  void showAlbum(const std::vector<std::shared_ptr<KPAlbum>>& albums, int64_t index);

  std::shared_ptr<oZPhotoAlbumListView> albumList_;
  std::shared_ptr<oZPhotoGridView> grid_;
  std::weak_ptr<oZPhotoBrowserViewDelegate> delegate_;
};
