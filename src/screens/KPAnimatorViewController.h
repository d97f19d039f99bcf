#pragma once

// One page of the classic what's-new sheet. The base page runs a scripted
// animation of a few pictures: frames placed by setupFrame(), the first and
// last lasting 0.02 s and the others 2 s, repeated for as long as the page
// is in the foreground. Subclasses change the pictures, the frames or play
// a clip instead (isVideoAnimation()).

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class ImageView;
class View;
}  // namespace plat::ui

class KPAnimatorViewController : public plat::ui::ViewController {
 public:
  static constexpr double kEdgeFrame = 0.02;
  static constexpr double kInnerFrame = 2;
  static constexpr double kScale = 0.7;

  ~KPAnimatorViewController() override;

  virtual bool isVideoAnimation() const { return false; }
  virtual std::vector<std::string> getImages() const;
  virtual std::vector<std::shared_ptr<plat::ui::View>> getExtraViews() const { return {}; }
  virtual int numberOfFrames() const { return 3; }
  virtual std::string featureDescription() const;
  virtual void processImageViewAtIndex(plat::ui::ImageView& view, int index);
  virtual void setupFrame(int frame);

  // How long each of n frames lasts.
  static std::vector<double> frameDurations(int frames);
  // Nothing for a negative index or one past the pictures.
  std::shared_ptr<plat::ui::ImageView> imageViewAt(int index) const;
  plat::Point denormalizePoint(plat::Point point);
  plat::Rect denormalizeRect(plat::Rect rect);
  void hideAll();
  void unhide();
  void startAnimation();
  // Stops the script and every animation of the page's views.
  void removeAllAnimations();
  bool isAnimating() const { return running_; }
  const std::vector<std::shared_ptr<plat::ui::ImageView>>& imageViews() const { return mImageViews; }

 protected:
  KPAnimatorViewController() = default;

  void loadView() override;
  void viewDidLoad() override;
  virtual void layoutViews();
  void willEnterForeground();
  void didEnterBackground();

 private:
  void runFrame(int frame, unsigned generation);

  std::vector<std::shared_ptr<plat::ui::ImageView>> mImageViews;
  bool running_ = false;
  unsigned generation_ = 0;
};
