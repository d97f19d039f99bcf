/*
 * Decodes a video one frame at a time and draws the latest frame. Loading opens the file and reads
 * its first frame; play() then starts a repeating timer whose tick() reads the next one. When
 * reading fails, tick() either seeks back to the start or pauses and reports the end. The
 * decoder's own position and frameIndex_ must move together, which loading and seeking take care
 * of.
 */
#include "platform/ui/VideoPlayerView.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ViewRenderer.h"

namespace plat::ui {

namespace {

// Rates outside this range are taken as unknown.
constexpr double kMinimumRate = 1;
constexpr double kMaximumRate = 240;
// Stands in for a rate reported as 0, NaN or out of range, and keeps the timer interval 1 / fps_
// finite.
constexpr double kDefaultRate = 30;
// Larger frames are refused rather than decoded (a damaged header).
constexpr int kMaximumSide = 8192;

}  // namespace

// Defined here so that the header does not need OpenCV.
struct VideoPlayerView::Decoder {
  cv::VideoCapture capture;
  std::filesystem::path file;
};

VideoPlayerView::VideoPlayerView(Rect frame) : View(frame) {
  setBackgroundColor(graphics::Color::black());
}

VideoPlayerView::~VideoPlayerView() {
  // The timer's callback holds a raw `this`, so it must not fire after destruction.
  if (timer_) timer_->invalidate();
}

bool VideoPlayerView::isLoaded() const {
  return decoder_ != nullptr;
}

bool VideoPlayerView::loadFile(const std::filesystem::path& file) {
  pause();
  decoder_.reset();
  frame_ = {};
  frameIndex_ = 0;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    logError("VideoPlayerView : no video at {}", file.string());
    return false;
  }
  auto decoder = std::make_unique<Decoder>();
  decoder->file = file;
  if (!decoder->capture.open(file.string(), cv::CAP_ANY) || !decoder->capture.isOpened()) {
    logError("VideoPlayerView : cannot read {} as video", file.string());
    return false;
  }
  const double rate = decoder->capture.get(cv::CAP_PROP_FPS);
  fps_ = std::isfinite(rate) && rate >= kMinimumRate && rate <= kMaximumRate ? rate : kDefaultRate;
  // A count of zero or less becomes 0, which makes duration() 0 and clamps seeks to frame 0.
  frameCount_ = std::max<int64_t>(0, int64_t(decoder->capture.get(cv::CAP_PROP_FRAME_COUNT)));
  // Must precede readNextFrame(), which reads through decoder_.
  decoder_ = std::move(decoder);
  if (!readNextFrame()) {
    logError("VideoPlayerView : {} has no readable frame", file.string());
    decoder_.reset();
    return false;
  }
  // The read raised the index to 1, but the frame shown is number 0.
  frameIndex_ = 0;
  return true;
}

bool VideoPlayerView::readNextFrame() {
  cv::Mat bgr;
  if (!decoder_ || !decoder_->capture.read(bgr) || bgr.empty()) return false;
  // The conversion below expects 8-bit, three-channel frames.
  if (bgr.cols > kMaximumSide || bgr.rows > kMaximumSide || bgr.type() != CV_8UC3) return false;
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  auto image = graphics::Image::fromRGBA(rgba.cols, rgba.rows,
                                         std::span<const uint8_t>(rgba.data, rgba.total() * rgba.elemSize()));
  if (!image) return false;
  frame_ = std::move(*image);
  ++frameIndex_;
  setNeedsDisplay();
  return true;
}

double VideoPlayerView::duration() const {
  return fps_ > 0 ? double(frameCount_) / fps_ : 0;
}

void VideoPlayerView::play() {
  if (!decoder_ || timer_) return;
  std::weak_ptr<View> weakSelf = weak_from_this();
  timer_ = Timer::scheduled(1.0 / fps_, true, [this, weakSelf](Timer& timer) {
    // Checked before `this` is used, as the view may be gone.
    if (weakSelf.expired()) {
      timer.invalidate();
      return;
    }
    tick();
  });
}

void VideoPlayerView::pause() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

void VideoPlayerView::tick() {
  if (readNextFrame()) return;
  if (loops_ && decoder_) {
    seekToTime(0);
    return;
  }
  // Paused before the handler runs, so it sees isPlaying() as false and may call play() again.
  pause();
  if (onEnd_) onEnd_();
}

void VideoPlayerView::seekToTime(double seconds) {
  if (!decoder_ || !std::isfinite(seconds)) return;
  const int64_t last = std::max<int64_t>(0, frameCount_ - 1);
  // At 30 frames per second, 2.5 s is frame 75; a video of 60 frames clamps that to 59.
  const int64_t target = std::clamp<int64_t>(int64_t(std::llround(seconds * fps_)), 0, last);
  decoder_->capture.set(cv::CAP_PROP_POS_FRAMES, double(target));
  frameIndex_ = target;
  readNextFrame();
  // A successful read leaves the index at target + 1, so it is set back to the frame on show.
  frameIndex_ = target;
}

void VideoPlayerView::draw(graphics::GraphicsContext& context) {
  if (frame_.isEmpty()) return;
  context.drawImage(frame_, ViewRenderer::contentRect(frame_.size(), bounds(), ContentMode::ScaleAspectFit));
}

}  // namespace plat::ui
