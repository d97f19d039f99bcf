#pragma once

// The operations on the current layer of the layer-info menu, the canvas
// context menu and the Kova main screen: delete, duplicate, merge down,
// replace the image, make base size, auto crop, show or hide. The editor
// state does the heavy lifting; this class adds the checks, the messages,
// the order of steps and the reports to its owner. Operations that take
// visible time cover the screen and run 0.1 s later, so that the cover is
// drawn first; a refusal is a toast and reports nothing.
//
// Replacing asks first when the layer has transparent pixels (keep the mask
// or not), then opens the image picker and puts the picked image in place of
// the layer's, at the same placement, as one undoable step. A picked image
// that cannot be obtained leaves the layer as it was, with a toast.
//
// The integer argument of the layer operations (the caller's current index)
// is not used: they act on the stack's current layer. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "io/picker/KPPhotoBrowserDelegate.h"

class KPLayer;
class KPLayerOperationDelegate;
class KPMetalImage;
class KPPhotoBrowserViewController;
class oZImage;

class KPLayerOperations : public KPPhotoBrowserDelegate,
                          public std::enable_shared_from_this<KPLayerOperations> {
 public:
  static constexpr double kDeferDelay = 0.1;
  static constexpr int kMaskMeasureDim = 1024;
  static constexpr const char* kReplaceTitle = "Replace Layer Image";
  static constexpr const char* kReplaceMessage =
      "This layer has a mask (transparet area). Do you want to keep the mask while replacing the image?";

  static std::shared_ptr<KPLayerOperations> create();

  void deleteLayer(int32_t index);
  void duplicateLayer(int32_t index);
  void doDuplicateLayer();
  void mergeDownLayer(int32_t index);
  void replaceLayer(int32_t index);
  void doReplaceLayer();
  void makeBaseSizeLayer(int32_t index);
  void autoCropLayer(int32_t index);
  void showHideLayer(int32_t index);
  // Colour matching belongs to the layer panel.
  void matchColorLayer(int32_t) {}
  bool currentLayerHasMask() const;
  bool currentLayerHasMaskToCrop() const;
  void browseForPhotosAndSaveMask(bool keep);

  // --- the picker's answers
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t index) override;
  void photoBrowserCancelled() override;
  void photoBrowserWillCancel() override {}

  // The image path's crop rectangle: a negative origin becomes 0, a size
  // above 1 becomes 1 (the cut then stops at the image's edges).
  static plat::Rect clampCropRect(plat::Rect crop);

  bool isShowingActivity() const { return isShowingActivity_; }
  std::shared_ptr<KPLayerOperationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPLayerOperationDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<KPPhotoBrowserViewController>& photoBrowserController() const {
    return mPhotoBrowserController;
  }
  const std::shared_ptr<KPMetalImage>& oldLayerImage() const { return oldLayerImage_; }

  struct ConstructionKey {
   private:
    friend class KPLayerOperations;
    ConstructionKey() = default;
  };
  explicit KPLayerOperations(ConstructionKey) {}

 private:
  // Covers the screen and runs `work` 0.1 s later between the two reports.
  void deferCovered(const std::string& message, void (KPLayerOperations::*work)());
  void runDuplicate();
  void runMerge();
  void runBaseSize();
  void runCrop();
  void loadCovered(std::function<std::shared_ptr<oZImage>()> pixels, bool dropItems);
  void replaceWithPixels(const oZImage& pixels, bool dropItems);
  void willModify() const;
  void modified() const;

  std::shared_ptr<KPPhotoBrowserViewController> mPhotoBrowserController;
  bool isShowingActivity_ = false;
  std::weak_ptr<KPLayerOperationDelegate> delegate_;
  std::shared_ptr<KPMetalImage> oldLayerImage_;
};
