/*
 * Makes the page's looping player at the first layout from the clip name stored by
 * assignVideoAndDescription, then restarts it from its end callback.
 */
#include "screens/KPVideoAnimatorViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/VideoPlayerView.h"

namespace ui = plat::ui;

// The name must be set before the first layout, as a later one does not replace the player.
void KPVideoAnimatorViewController::assignVideoAndDescription(std::string videoName,
                                                              std::string description) {
  videoName_ = std::move(videoName);
  changeDescription_ = std::move(description);
}

// The player is made at the first layout, in the page's size then.
void KPVideoAnimatorViewController::layoutViews() {
  if (playerTried_) return;
  // Set before the attempt, so a missing or unreadable clip is not tried again at each layout.
  playerTried_ = true;
  const auto file = plat::Bundle::pathForResource(videoName_, "mp4");
  if (!file) {
    plat::logWarning("The what's-new clip {}.mp4 is not among the resources", videoName_);
    return;
  }
  auto player = ui::View::make<ui::VideoPlayerView>(view()->bounds());
  // The player is shown and stored only once its file has loaded; on failure avPlayer_ stays null.
  if (!player->loadFile(*file)) return;
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  player->setOnEnd([weakSelf] {
    if (const auto self = std::static_pointer_cast<KPVideoAnimatorViewController>(weakSelf.lock()))
      self->itemDidFinishPlaying();
  });
  view()->addSubview(player);
  avPlayer_ = std::move(player);
  avPlayer_->play();
}

void KPVideoAnimatorViewController::itemDidFinishPlaying() {
  if (!avPlayer_) return;
  avPlayer_->seekToTime(0);
  avPlayer_->play();
}
