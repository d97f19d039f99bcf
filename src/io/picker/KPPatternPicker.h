#pragma once

// The texture half of the pattern and gradient chooser: a grid of nine paper
// textures and a preview of the chosen one in the chosen aspect (the nine
// presets of the background pickers). getImage renders the texture, scaled
// to fill and centred, into an image whose long side is the largest GPU side.
// The choice persists in "patternInfo"; stored indices out of range fall back
// to the defaults. Textures are decoded for the grid on a background queue
// and handed to a cell only while it still shows the same row. Main thread.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
class ImageView;
}  // namespace plat::ui

class KPPatternPicker : public plat::ui::ViewController,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kFileName = "patternInfo";
  static constexpr int kTextureCount = 9;
  static constexpr double kPreviewBandTop = 44;
  static constexpr double kResizeDuration = 0.2;

  // The full picture of texture `index` (0..8), or its grid icon.
  static std::optional<plat::graphics::Image> textureImage(int index, bool icon);

  void selectAspect(int index);
  // The chooser's explicit size does not apply to textures.
  void selectDimensions(plat::Size) {}
  std::optional<plat::graphics::Image> getImage();
  void resetAll() { deserialize(); }
  plat::Size getDimensions() const { return getDimensionsFromAspect(); }
  plat::Size getDimensionsFromAspect() const;
  const std::shared_ptr<plat::ui::ImageView>& getPreviewPanel() const { return previewView_; }
  void serialize() const;
  void deserialize();
  void selectCurrentTexture();
  void setupPreviewSizeForCurrentAspect();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> collectionViewFlowLayoutForOrientation(
      int64_t orientation);

  int currentAspectIndex() const { return mCurrentAspectIndex; }
  int currentPatternIndex() const { return mCurrentPatternIndex; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override {
    return kTextureCount;
  }
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPPatternPicker() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewDidLayoutSubviews();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> createLayout(double width, int columns) const;
  static std::filesystem::path infoPath();

  double screenWidth = 0;
  double screenHeight = 0;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> portraitLayout;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> landscapeLayout;
  int colsInPortrait = 5;
  int colsInLandscape = 6;
  float minimumInteritemSpacing = 2;
  int mCurrentAspectIndex = 0;
  plat::Size mDisplayMaxSize;
  int mCurrentPatternIndex = 0;
  bool mAspectSelected = false;
  std::shared_ptr<plat::ui::ImageView> previewView_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
};
