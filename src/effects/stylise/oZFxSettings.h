#pragma once

// The Effects panel: a strip of thumbnails of the current layer, "NONE" and
// FX1 to FX63 (item n sets effect index n, preset n - 1), and a Strength
// slider (0 to 100). The thumbnails are made on the editor's background
// queue from a copy of the layer at most 256 pixels on its longer side,
// taken on the main thread, one filter record for all presets; each appears
// as soon as it exists, the unfiltered copy standing in until then.
//
// Every run of thumbnails has its own state (the list under its lock, the
// count made, the abort and done flags, all safe across threads): a new run
// (the layer or its filter changed) or the panel's abort stops the old run
// at its next preset, and the main thread takes thumbnails only from the
// current run, so those of an old layer never show for a new one.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "effects/stylise/oZFilterSettings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

class KPMetalImage;
class oZImage;
class KPAdjustPresetStrip;

class oZFxSettings : public oZFilterSettings,
                     public plat::ui::CollectionViewDataSource,
                     public plat::ui::CollectionViewDelegateFlowLayout,
                     public oZAutorotateHandler {
 public:
  static constexpr int kThumbnailSide = 256;
  static constexpr double kOrientationDuration = 0.3;

  // The thumbnails of one run.
  struct Run {
    std::mutex thumbLock;
    std::vector<std::shared_ptr<oZImage>> mFilteredIcons;  // under thumbLock
    std::atomic<int> numValidIcons{0};
    std::atomic<bool> abort{false};
    std::atomic<bool> iconCreatingDone{false};
  };

  ~oZFxSettings() override;

  plat::Size getSize() const override { return {320, 139}; }
  void updateSliders() override;
  void setAbort(bool value) override;
  // Starts a run from the current layer.
  void createFilteredImages();
  // Main thread: item `item` of `run` is ready.
  void updatePreviewInMainThread(const std::shared_ptr<Run>& run, int item);
  void changeOrientationTo(int64_t orientation) override;
  // The item's caption: "NONE", then "FX" and its number.
  static std::string labelForItem(int64_t item);

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

  std::shared_ptr<plat::ui::CollectionView> collectionView() const;
  const std::shared_ptr<oZSlider>& sliderStrength() const { return sliderStrength_; }
  const std::shared_ptr<Run>& currentRun() const { return run_; }
  // The picture item `item` shows now: its thumbnail once made, else the
  // unfiltered copy.
  std::optional<plat::graphics::Image> pictureForItem(int64_t item) const;

 protected:
  oZFxSettings();
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  void takeInputImage();
  void selectStoredEffect();

  std::unique_ptr<KPAdjustPresetStrip> strip_;
  int64_t mCurrentOrientation = 1;
  std::shared_ptr<KPMetalImage> mInputImage;
  std::shared_ptr<KPMetalImage> mFilterTarget;
  std::optional<plat::graphics::Image> mDummyImage;
  std::shared_ptr<Run> run_;
  std::shared_ptr<oZSlider> sliderStrength_;
  std::shared_ptr<plat::ui::Label> sliderStrengthLabel_;
};
