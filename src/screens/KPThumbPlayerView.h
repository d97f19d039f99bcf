#pragma once

// A small view that plays a silent clip over and over: each time the clip
// reaches its end the view starts it again from the beginning.

#include <memory>

#include "platform/ui/View.h"

namespace plat::ui {
class VideoPlayerView;
}

class KPThumbPlayerView : public plat::ui::View {
 public:
  ~KPThumbPlayerView() override;

  // The player shown across the view (none until set).
  const std::shared_ptr<plat::ui::VideoPlayerView>& player() const { return player_; }
  void setPlayer(std::shared_ptr<plat::ui::VideoPlayerView> player);

  void startLoop();
  void stopLoop();
  void startVideoFromBeginning();
  bool isLooping() const { return observing_; }

 protected:
  explicit KPThumbPlayerView(plat::Rect frame = {});

 private:
  std::shared_ptr<plat::ui::VideoPlayerView> player_;
  bool observing_ = false;
};
