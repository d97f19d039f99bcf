#pragma once

// A cell of the stock grid: the photo, aspect-filled over a checkerboard
// (which stays when the thumbnail fails), and a progress wheel for the
// full-size download. The tag counts the entries the cell was given, so a
// thumbnail that arrives after the cell was reused is recognised and
// dropped. Main thread only.

#include <memory>

#include "platform/foundation/URLSessionTask.h"
#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
}
class KPProgressWheel;

class KPPixabayImageCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr double kMaxWheelSide = 50;

  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<KPProgressWheel>& progressWheeel() const { return progressWheeel_; }
  const std::shared_ptr<plat::URLSessionTask>& currentTask() const { return currentTask_; }
  void setCurrentTask(std::shared_ptr<plat::URLSessionTask> task) { currentTask_ = std::move(task); }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPPixabayImageCell(plat::Rect frame = {});
  void didMake() override;
  // Cells are made before their size is known: the wheel follows the size.
  void layoutSubviews() override;

 private:
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<KPProgressWheel> progressWheeel_;
  std::shared_ptr<plat::URLSessionTask> currentTask_;
  bool enabled_ = true;
};
