#pragma once

// The base of every source the image picker shows. The defaults deliver
// nothing; each source overrides what it offers. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "io/picker/KPPhotoSourceDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "transform/KPNumberPair.h"

namespace plat::photos {
class Asset;
}

class KPPhotoSourceViewController : public plat::ui::ViewController {
 public:
  // Drops the browsing state; sent to every cached source when a picker loads.
  virtual void resetAll() {}
  // Releases what the last selection holds (after a result, on cancel).
  virtual void cleanup() {}
  // The source has just become the shown one.
  virtual void sourceSelected() {}
  // The image to deliver on accept; writes its crop rectangle (fractions of the image).
  virtual std::optional<plat::graphics::Image> getImageAndCropRect(plat::Rect& /*cropRect*/) {
    return std::nullopt;
  }
  virtual std::shared_ptr<const plat::photos::Asset> getAssetAndCropRect(plat::Rect& /*cropRect*/) {
    return nullptr;
  }
  // A mask-library index to deliver on accept; -1 for none.
  virtual int32_t getMaskIndex() { return -1; }
  virtual std::optional<KPNumberPair> getFixedSize() { return std::nullopt; }

  std::shared_ptr<KPPhotoSourceDelegate> photoSourceDelegate() const { return photoSourceDelegate_.lock(); }
  void setPhotoSourceDelegate(const std::shared_ptr<KPPhotoSourceDelegate>& delegate) {
    photoSourceDelegate_ = delegate;
  }
  // While set, the source is being set up out of sight and starts no visible work.
  bool modePreheat() const { return modePreheat_; }
  virtual void setModePreheat(bool preheat) { modePreheat_ = preheat; }

 protected:
  KPPhotoSourceViewController() = default;

 private:
  bool modePreheat_ = false;
  std::weak_ptr<KPPhotoSourceDelegate> photoSourceDelegate_;
};
