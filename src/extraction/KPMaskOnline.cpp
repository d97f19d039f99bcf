/*
 * Sends a reduced copy of the current layer to the configured endpoint and turns the picture that
 * comes back into the layer's mask. maskCurrentLayer() makes the copy; postImage() encodes it,
 * counts the upload as running and passes the request to startRemoteMaskTask(), whose completion
 * runs applyAnswer() and then uploadEnded(). The count, guarded by the mutex, is what
 * waitUntilDone() and through it the destructor wait on, because the completion still uses this
 * object.
 */
#include "extraction/KPMaskOnline.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/ImageCopies.h"
#include "extraction/KPBGRemovalServices.h"
#include "extraction/KPMask3rdPartyAPI.h"
#include "extraction/RemoteMaskTransfer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/RasterCodec.h"
#include "uikit/oZAppCoverView.h"

namespace {

// Of an answer body, only this much goes into the log.
constexpr size_t kLoggedBodyBytes = 200;

void applyAnswer(const RemoteMaskAnswer& answer) {
  const auto pixels =
      answer.status >= 200 && answer.status <= 299 ? decodeRemoteMaskImage(answer.body) : nullptr;
  if (pixels) {
    KPMaskOnline::thresholdAlpha(*pixels);
    if (!KPAutoMask::applyMaskOnRect(KPMetalImage::createWithImage(*pixels), {0, 0, 1, 1}))
      plat::logWarning("The online mask could not be applied");
  } else {
    plat::logWarning("The online mask answered status {} without a usable picture", answer.status);
  }
  // Reached on success and failure alike, so a failed request does not leave the cover standing.
  oZAppCoverView::uncover();
  std::string shown;
  for (size_t i = 0; i < std::min(answer.body.size(), kLoggedBodyBytes); ++i)
    shown.push_back(answer.body[i] >= 0x20 && answer.body[i] < 0x7f ? char(answer.body[i]) : '.');
  plat::logInfo("Online mask answer ({} bytes): {}", answer.body.size(), shown);
}

}  // namespace

KPMaskOnline::KPMaskOnline() : answerQueue_("KPMaskOnline") {}

KPMaskOnline::~KPMaskOnline() {
  waitUntilDone();
}

void KPMaskOnline::waitUntilDone() {
  std::unique_lock lock(mutex_);
  uploadsDone_.wait(lock, [this] { return uploadsRunning_ == 0; });
}

bool KPMaskOnline::maskCurrentLayer() {
  const auto image = opaqueUploadCopyOfCurrentLayer(kUploadSide);
  return image && postImage(*image);
}

bool KPMaskOnline::postImage(const plat::graphics::Image& image) {
  const auto url = KPBGRemovalServices::maskOnlineURL();
  if (!url) {
    plat::logWarning("The online mask has no address; nothing was sent");
    return false;
  }
  const auto png = plat::imageio::RasterCodec::encode(image, plat::imageio::ImageFormat::Png, 1.0);
  if (!png) return false;
  plat::URLRequest request = uploadRequest(*url, *png);
  plat::logInfo("Online mask: uploading {} bytes", request.httpBody.size());
  {
    // Counted before the task starts, so the completion cannot decrement first and a wait begun
    // right after this call sees the upload.
    std::lock_guard lock(mutex_);
    ++uploadsRunning_;
  }
  startRemoteMaskTask(std::move(request), answerQueue_, [this](RemoteMaskAnswer answer) {
    plat::logInfo("Online mask: upload ended with status {}", answer.status);
    applyAnswer(answer);
    // Has to stay the last step: once the count is zero the destructor may proceed, and this
    // object may be gone.
    uploadEnded();
  });
  return true;
}

plat::URLRequest KPMaskOnline::uploadRequest(const std::string& url, std::span<const uint8_t> png) const {
  plat::URLRequest request(url, timeoutInterval_);
  request.httpMethod = "POST";
  request.setValueForHTTPHeaderField(
      std::string("multipart/form-data; boundary=") + KPMask3rdPartyAPI::kBoundary, "Content-Type");
  request.setValueForHTTPHeaderField("application/json", "Accept");
  request.httpBody = multipartFormBody(KPMask3rdPartyAPI::kBoundary, "image", "bla.jpg", png, true);
  return request;
}

void KPMaskOnline::thresholdAlpha(oZImage& image) {
  uint8_t* pixel = image.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  // The comparison is strict: (20, 20, 20) sums to 60 and gets alpha 255, (20, 20, 19) sums to 59
  // and gets 0.
  for (size_t i = 0; i < count; ++i, pixel += 4)
    pixel[3] = int(pixel[0]) + int(pixel[1]) + int(pixel[2]) > kBrightnessThreshold ? 255 : 0;
  image.forceDirty();
}

void KPMaskOnline::uploadEnded() {
  // Notifying under the lock keeps a waiting destructor from seeing zero and destroying the
  // condition variable before notify_all() has returned.
  std::lock_guard lock(mutex_);
  --uploadsRunning_;
  uploadsDone_.notify_all();
}
