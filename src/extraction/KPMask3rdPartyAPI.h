#pragma once

// The remote background removal: the current layer, at most 720 pixels and
// opaque, goes as a JPEG in a multipart POST to the configured service of
// KPAppInfo's bgRemoveType; the cut-out that comes back becomes the whole
// layer's mask as one mask-history step.
//
// maskCurrentLayer() blocks its caller (the main thread on the classic mask
// page) until the answer has been handled, so the answer is handled on a
// queue of its own and never waits for the main thread. In the Kova
// interface the mask is revealed from the top down in eleven steps before
// the step is committed; the caller resumes only after the commit, so an
// undo or another tool cannot come between the reveal and its history step.
//
// A service without configured address or key answers NO without sending
// anything (see KPBGRemovalServices).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "extraction/KPAutoMask.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Forward.h"

struct RemoteMaskAnswer;

class KPMask3rdPartyAPI : public KPAutoMask {
 public:
  static constexpr int kUploadSide = 720;
  static constexpr double kJpegQuality = 0.95;
  static constexpr double kTimeoutSeconds = 60.0;
  static constexpr const char* kBoundary = "--6ee875e2289c9";
  // postImage()'s answer for a 2xx answer without a usable image.
  static constexpr int64_t kNoUsableImage = 1000;
  static constexpr int kRevealSteps = 11;
  static constexpr double kRevealPauseSeconds = 0.02;

  KPMask3rdPartyAPI();
  // Waits for a fetch of useMaskFromURL() still running.
  ~KPMask3rdPartyAPI() override;
  KPMask3rdPartyAPI(const KPMask3rdPartyAPI&) = delete;
  KPMask3rdPartyAPI& operator=(const KPMask3rdPartyAPI&) = delete;

  bool maskCurrentLayer() override;
  void setupVars();
  // The HTTP status of the answer; 0 without one (or without a configured
  // service), kNoUsableImage for a 2xx answer without a usable image.
  int64_t postImage(const plat::graphics::Image& image);
  // The request postImage() sends for these JPEG bytes to the service set up.
  plat::URLRequest uploadRequest(std::span<const uint8_t> jpeg) const;
  // `mask`'s alpha over the whole layer (the rectangle is not used); false
  // when nothing was applied.
  bool applyMaskOnRect(const std::shared_ptr<KPMetalImage>& mask, const plat::Rect& rect);
  // Fetches `url` and applies the picture found there to the whole layer,
  // then signals sema(); returns at once.
  void useMaskFromURL(const std::string& url);

  int64_t currentType() const { return currentType_; }
  void setCurrentType(int64_t type) { currentType_ = type; }
  // The semaphore of the latest upload or fetch.
  std::shared_ptr<plat::Semaphore> sema() const;
  // Tests shorten the wait for an answer.
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

 protected:
  // After reveal step `step` (0..10) wrote the mask down to `ymax`.
  virtual void revealStepDidRun(int step, float ymax) {
    (void)step;
    (void)ymax;
  }

 private:
  int64_t handleAnswer(const RemoteMaskAnswer& answer);
  std::shared_ptr<oZImage> maskImageFromBody(const RemoteMaskAnswer& answer) const;
  bool applyWithReveal(const std::shared_ptr<KPMetalImage>& mask);
  void fetchEnded();

  std::shared_ptr<plat::Semaphore> sema_;
  std::string kAPIKeyName_;
  std::string kAPIKey_;
  std::string kAPIURL_;
  std::string kAPIImageKey_;
  int64_t currentType_ = 0;
  // Whether the latest answer's mask reached the layer and its history.
  std::atomic<bool> applied_ = false;
  double timeoutInterval_ = kTimeoutSeconds;
  plat::DispatchQueue answerQueue_;
  mutable std::mutex mutex_;
  std::condition_variable fetchesDone_;
  int fetchesRunning_ = 0;
};
