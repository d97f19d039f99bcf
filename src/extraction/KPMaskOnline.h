#pragma once

// An automatic mask through one configured plain-HTTP endpoint (see
// KPBGRemovalServices::maskOnlineURL; none by default, and then nothing is
// sent): the layer, at most 513 pixels and opaque, goes up as a PNG; the
// picture that comes back is made two-level (opaque where its colour is
// bright enough) and becomes the whole layer's mask. maskCurrentLayer()
// answers as soon as the upload has started; the answer is applied later on
// a queue of its own, and the full-screen cover is removed then.

#include <condition_variable>
#include <mutex>
#include <span>
#include <string>

#include "extraction/KPAutoMask.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Forward.h"

class oZImage;

class KPMaskOnline : public KPAutoMask {
 public:
  static constexpr int kUploadSide = 513;
  static constexpr double kTimeoutSeconds = 60.0;
  // Pixels whose red + green + blue exceed this are kept.
  static constexpr int kBrightnessThreshold = 59;

  KPMaskOnline();
  // Waits for an upload still running.
  ~KPMaskOnline() override;
  KPMaskOnline(const KPMaskOnline&) = delete;
  KPMaskOnline& operator=(const KPMaskOnline&) = delete;

  // YES once the upload has started; NO without a layer or an endpoint.
  bool maskCurrentLayer() override;
  // Starts the upload; false when nothing could be sent.
  bool postImage(const plat::graphics::Image& image);
  // The request postImage() sends for these PNG bytes.
  plat::URLRequest uploadRequest(const std::string& url, std::span<const uint8_t> png) const;
  // Alpha 255 where red + green + blue exceed the threshold, else 0.
  static void thresholdAlpha(oZImage& image);

  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  // Blocks until no upload is running (tests and the destructor).
  void waitUntilDone();

 private:
  void uploadEnded();

  double timeoutInterval_ = kTimeoutSeconds;
  plat::DispatchQueue answerQueue_;
  std::mutex mutex_;
  std::condition_variable uploadsDone_;
  int uploadsRunning_ = 0;
};
