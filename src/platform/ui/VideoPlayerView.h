#pragma once

// Plays a local video file in a view (tutorials, what's-new pages): frames
// are decoded with OpenCV's video reader at the file's frame rate on the
// main run loop and drawn to fit the bounds. Playback can loop; without
// looping the end is reported once and the last frame stays. No sound.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat {
class Timer;
}

namespace plat::ui {

class VideoPlayerView : public View {
 public:
  ~VideoPlayerView() override;

  // False (and a log line) when the file cannot be read as video; the
  // first frame shows on success.
  bool loadFile(const std::filesystem::path& file);
  bool isLoaded() const;
  void play();
  void pause();
  bool isPlaying() const { return timer_ != nullptr; }
  bool loops() const { return loops_; }
  void setLoops(bool loops) { loops_ = loops; }
  void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

  double framesPerSecond() const { return fps_; }
  double duration() const;
  double currentTime() const { return fps_ > 0 ? double(frameIndex_) / fps_ : 0; }
  // Shows the frame at `seconds` (clamped to the video).
  void seekToTime(double seconds);
  const graphics::Image& currentFrame() const { return frame_; }

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit VideoPlayerView(Rect frame = {});

  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  struct Decoder;
  bool readNextFrame();
  void tick();

  std::unique_ptr<Decoder> decoder_;
  std::shared_ptr<Timer> timer_;
  graphics::Image frame_;
  double fps_ = 0;
  int64_t frameCount_ = 0;
  int64_t frameIndex_ = 0;
  bool loops_ = false;
  std::function<void()> onEnd_;
};

}  // namespace plat::ui
