#pragma once

#include <memory>

namespace plat::photos {
class Asset;
}
namespace plat::ui {
class View;
}

// Told which photo the user tapped in the Photos source, and of its cancel button.
class oZPhotoBrowserViewDelegate {
 public:
  virtual ~oZPhotoBrowserViewDelegate() = default;
  virtual void assetSelectedFromView(const std::shared_ptr<const plat::photos::Asset>& asset,
                                     plat::ui::View* cell) = 0;
  virtual void photoBrowserViewCancelled() = 0;
};
