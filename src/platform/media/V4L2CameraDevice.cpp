/*
 * Reads a video device on a worker thread and posts BGRA copies of its pictures to the mailbox.
 * start and stop steer the worker through running_, and captureStill only raises a flag that the
 * loop looks at before its next video frame. When opening or reading fails, the worker clears
 * running_ and ends by itself, so a later start can try again.
 */
#include "platform/media/V4L2CameraDevice.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/foundation/Log.h"
#include "platform/media/CameraFrameMailbox.h"

namespace plat::media {

namespace {

CameraFrame bgraFrame(const cv::Mat& picture) {
  cv::Mat bgra;
  if (picture.channels() == 4)
    bgra = picture;
  else if (picture.channels() == 1)
    cv::cvtColor(picture, bgra, cv::COLOR_GRAY2BGRA);
  else
    cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
  const int bytesPerRow = bgra.cols * 4;
  // Rows are copied one by one because a cv::Mat may have gaps between them. The copy also frees
  // the frame from picture, whose memory a four-channel bgra shares and the next read may reuse.
  auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(bytesPerRow) * size_t(bgra.rows));
  for (int y = 0; y < bgra.rows; ++y)
    std::copy_n(bgra.ptr<uint8_t>(y), bytesPerRow, bytes->data() + size_t(y) * size_t(bytesPerRow));
  return {bgra.cols, bgra.rows, bytesPerRow, std::move(bytes)};
}

}  // namespace

V4L2CameraDevice::V4L2CameraDevice(std::filesystem::path path, CameraPosition position)
    : path_(std::move(path)), position_(position), mailbox_(std::make_shared<CameraFrameMailbox>()) {}

V4L2CameraDevice::~V4L2CameraDevice() {
  // The worker uses this object, and destroying a joinable std::thread terminates the program, so
  // it is joined first.
  stop();
}

void V4L2CameraDevice::start(std::weak_ptr<CameraDelegate> delegate) {
  mailbox_->setDelegate(std::move(delegate));
  if (running_.load()) return;
  // A capture that ended by itself leaves its thread to be joined.
  if (thread_.joinable()) thread_.join();
  // Set before the thread exists, since run leaves its loop as soon as it reads false.
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void V4L2CameraDevice::stop() {
  running_ = false;
  // Waits for a read in progress to end; after the join no further picture is posted.
  if (thread_.joinable()) thread_.join();
}

void V4L2CameraDevice::captureStill() {
  stillRequested_ = true;
}

void V4L2CameraDevice::run() {
  cv::VideoCapture capture(path_.string(), cv::CAP_V4L2);
  if (!capture.isOpened()) {
    logError("Camera {}: the capture device does not open", path_.string());
    running_ = false;
    return;
  }
  cv::Mat picture;
  while (running_.load()) {
    // Takes and clears the request in one step; several requests made before this point yield one
    // still.
    if (stillRequested_.exchange(false)) {
      const double width = capture.get(cv::CAP_PROP_FRAME_WIDTH),
                   height = capture.get(cv::CAP_PROP_FRAME_HEIGHT);
      capture.set(cv::CAP_PROP_FRAME_WIDTH, kLargestAsked);
      capture.set(cv::CAP_PROP_FRAME_HEIGHT, kLargestAsked);
      if (capture.read(picture) && !picture.empty())
        mailbox_->postStill(bgraFrame(picture));
      else
        logError("Camera {}: no still frame", path_.string());
      // The video size is asked for again after a failed still too, and unlike a failed video read
      // that failure does not end the capture.
      capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
      capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
      continue;
    }
    if (!capture.read(picture) || picture.empty()) {
      logError("Camera {}: reading a frame failed; capture stops", path_.string());
      running_ = false;
      return;
    }
    mailbox_->postFrame(bgraFrame(picture));
  }
}

}  // namespace plat::media
