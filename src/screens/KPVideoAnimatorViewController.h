#pragma once

// A page of the classic what's-new sheet that plays a clip of the resources
// over and over, fitted to the page, with its own description.

#include <memory>
#include <string>

#include "screens/KPAnimatorViewController.h"

namespace plat::ui {
class VideoPlayerView;
}

class KPVideoAnimatorViewController : public KPAnimatorViewController {
 public:
  void assignVideoAndDescription(std::string videoName, std::string description);

  bool isVideoAnimation() const override { return true; }
  std::string featureDescription() const override { return changeDescription_; }
  const std::string& videoName() const { return videoName_; }
  // None until the first layout, and none when the clip cannot be read.
  const std::shared_ptr<plat::ui::VideoPlayerView>& avPlayer() const { return avPlayer_; }
  void itemDidFinishPlaying();

 protected:
  KPVideoAnimatorViewController() = default;

  void layoutViews() override;

 private:
  std::shared_ptr<plat::ui::VideoPlayerView> avPlayer_;
  std::string videoName_;
  std::string changeDescription_;
  bool playerTried_ = false;
};
