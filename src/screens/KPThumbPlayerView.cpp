/*
 * Loops a clip through the player's end callback: startLoop installs one that seeks to zero and
 * plays, and stopLoop clears it. The wish to loop is kept in observing_ apart from the player, so
 * startLoop may come before setPlayer, which then installs the callback.
 */
#include "screens/KPThumbPlayerView.h"

#include "platform/ui/VideoPlayerView.h"

KPThumbPlayerView::KPThumbPlayerView(plat::Rect frame) : View(frame) {}

KPThumbPlayerView::~KPThumbPlayerView() {
  stopLoop();
}

void KPThumbPlayerView::setPlayer(std::shared_ptr<plat::ui::VideoPlayerView> player) {
  if (player_) {
    // Others may still hold the old player, so its callback is cleared before it is let go.
    player_->setOnEnd({});
    player_->removeFromSuperview();
  }
  player_ = std::move(player);
  if (!player_) return;
  player_->setFrame(bounds());
  player_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  addSubview(player_);
  if (observing_) startLoop();
}

void KPThumbPlayerView::startLoop() {
  observing_ = true;
  if (!player_) return;
  std::weak_ptr<View> weakSelf = weak_from_this();
  player_->setOnEnd([weakSelf] {
    if (auto self = std::static_pointer_cast<KPThumbPlayerView>(weakSelf.lock()))
      self->startVideoFromBeginning();
  });
}

void KPThumbPlayerView::stopLoop() {
  if (player_) player_->setOnEnd({});
  observing_ = false;
}

void KPThumbPlayerView::startVideoFromBeginning() {
  if (!player_) return;
  player_->seekToTime(0);
  player_->play();
}
