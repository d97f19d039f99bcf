#pragma once

// One square thumbnail of the asset grid, with the image request in flight
// for it, so that a late answer for a reused cell can be recognised.

#include <memory>

#include "platform/photos/PhotosTypes.h"
#include "platform/ui/CollectionViewCell.h"

namespace plat::photos {
class Asset;
}
namespace plat::ui {
class ImageView;
}

class YBGridViewCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "YBGridViewCellIdentifier";

  const std::shared_ptr<const plat::photos::Asset>& asset() const { return asset_; }
  void bind(std::shared_ptr<const plat::photos::Asset> asset) { asset_ = std::move(asset); }
  plat::photos::ImageRequestId requestID() const { return requestID_; }
  void setRequestID(plat::photos::ImageRequestId id) { requestID_ = id; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::ImageView>& cloudIcon() const { return cloudIcon_; }

 protected:
  explicit YBGridViewCell(plat::Rect frame = {});

 private:
  std::shared_ptr<const plat::photos::Asset> asset_;
  plat::photos::ImageRequestId requestID_ = plat::photos::kInvalidImageRequestId;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::ImageView> cloudIcon_;
};
