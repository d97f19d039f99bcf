/*
 * Has a remote service cut out the current layer and applies its answer as the layer's mask.
 * maskCurrentLayer() reads the configuration, uploads a JPEG copy and blocks in postImage() until
 * the answer callback has decoded and applied the picture; the outcome travels back through the
 * status and applied_. useMaskFromURL() fetches a finished mask instead and returns without
 * waiting. The mutex guards sema_ and the count of running fetches, which the destructor waits on.
 */
#include "extraction/KPMask3rdPartyAPI.h"

#include <chrono>
#include <thread>

#include "core/KPAppInfo.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/ImageCopies.h"
#include "extraction/KPBGRemovalServices.h"
#include "extraction/RemoteMaskTransfer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMTLPartialCopyFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/JpegEncoder.h"

namespace {

constexpr int kAlphaChannel = 8;
const plat::Rect kWholeLayer{0, 0, 1, 1};

const char* statusEvent(int64_t status) {
  if (status >= 200 && status <= 299) return "auto_3rd_mask_success";
  if (status >= 300 && status <= 399) return "fatal_3rd_mask_redirect";
  if (status >= 400 && status <= 499) return "fatal_3rd_mask_client_error";
  if (status >= 500 && status <= 599) return "fatal_3rd_mask_server_error";
  // Other numbers, such as the 0 that postImage() answers when nothing was sent, have no event.
  return nullptr;
}

bool isSuccess(int64_t status) {
  return status >= 200 && status <= 299;
}

// The string under `key` of a JSON object's member `section` (or of the
// object itself when `section` is empty).
std::optional<std::string> jsonString(std::span<const uint8_t> body, const char* section, const char* key) {
  const auto root =
      plat::Json::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  const plat::Value* object = root && root->isDictionary() ? &*root : nullptr;
  // An empty section name leaves the search at the root. A missing section gives null, which the
  // next line turns into no value.
  if (object && *section) object = object->find(section);
  const plat::Value* value = object && object->isDictionary() ? object->find(key) : nullptr;
  if (!value || !value->isString()) return std::nullopt;
  return value->asString();
}

void markLayerChanged(KPLayer& layer) {
  layer.setThumbnailNeedsUpdate(true);
  layer.setShadowSourceModified(true);
  layer.drawCompletedOnLayer();
  oZMaskTool::maskModified();
  if (const auto dataUI = KPDataUIInterface::getDataUIInterface()) dataUI->setNeedsRender(true);
}

bool commitLayerAlpha(KPLayer& layer) {
  // Reads the picture back from the GPU image, so the passes that write the mask must have
  // completed before.
  const auto pixels = layer.image()->getPixelRepresentation();
  if (!pixels) return false;
  auto alpha = std::make_shared<oZImage8Bit>(pixels->size());
  alpha->copyFromChannel(*pixels, 3);
  return oZMaskTool::commitWholeLayerMask(std::move(alpha));
}

}  // namespace

KPMask3rdPartyAPI::KPMask3rdPartyAPI() : answerQueue_("KPMask3rdPartyAPI") {}

KPMask3rdPartyAPI::~KPMask3rdPartyAPI() {
  std::unique_lock lock(mutex_);
  // The callbacks of useMaskFromURL() use this object, so it must outlive them. postImage() needs
  // no count because it waits for its own callback.
  fetchesDone_.wait(lock, [this] { return fetchesRunning_ == 0; });
}

std::shared_ptr<plat::Semaphore> KPMask3rdPartyAPI::sema() const {
  // sema_ is replaced with each request. The copy taken under the lock keeps the caller on the
  // semaphore it saw, even when a later request stores another.
  std::lock_guard lock(mutex_);
  return sema_;
}

void KPMask3rdPartyAPI::setupVars() {
  currentType_ = int64_t(KPAppInfo::info().bgRemoveType());
  // An unknown type leaves the old fields standing, but postImage() checks the type again and
  // sends nothing.
  if (!KPBGRemovalServices::formForType(currentType_)) return;
  const auto endpoint = KPBGRemovalServices::endpointForType(currentType_);
  // An endpoint that is not ready clears all four fields, so the key and address of an earlier run
  // cannot be used for this type.
  kAPIKeyName_ = endpoint ? endpoint->keyHeader : "";
  kAPIKey_ = endpoint ? endpoint->key : "";
  kAPIURL_ = endpoint ? endpoint->url : "";
  kAPIImageKey_ = endpoint ? endpoint->imageField : "";
}

bool KPMask3rdPartyAPI::maskCurrentLayer() {
  setupVars();
  const auto image = opaqueUploadCopyOfCurrentLayer(kUploadSide);
  if (!image) return false;
  // Reset before the request because handleAnswer() sets it only when a picture was decoded;
  // otherwise the result of an earlier run would count.
  applied_ = false;
  const int64_t status = postImage(*image);
  if (const char* event = statusEvent(status))
    plat::Analytics::logEvent(event, plat::Value::dictionary({{"status", status}}));
  // A status in the 200 range is not enough: the mask may still have failed to apply or to be
  // saved.
  return isSuccess(status) && applied_;
}

int64_t KPMask3rdPartyAPI::postImage(const plat::graphics::Image& image) {
  const auto form = KPBGRemovalServices::formForType(currentType_);
  if (!form || kAPIURL_.empty() || kAPIKey_.empty()) {
    plat::logWarning("No background removal service is ready (type {}); nothing was sent", currentType_);
    return 0;
  }
  const auto jpeg = plat::imageio::JpegEncoder::encodeToMemory(image, kJpegQuality, {});
  if (!jpeg) return 0;
  plat::URLRequest request = uploadRequest(*jpeg);
  // A new semaphore starting at 0 for each request, so no earlier signal can end this wait.
  auto sema = std::make_shared<plat::Semaphore>(0);
  {
    std::lock_guard lock(mutex_);
    sema_ = sema;
  }
  auto status = std::make_shared<std::atomic<int64_t>>(0);
  // The callback holds its own shares of the semaphore and the status, so both stay valid while it
  // finishes, even if postImage() has already returned. The status is stored before the signal, so
  // the waiting thread reads the final value.
  startRemoteMaskTask(std::move(request), answerQueue_, [this, sema, status](RemoteMaskAnswer answer) {
    *status = handleAnswer(answer);
    sema->signal();
  });
  sema->wait();
  return *status;
}

plat::URLRequest KPMask3rdPartyAPI::uploadRequest(std::span<const uint8_t> jpeg) const {
  plat::URLRequest request(kAPIURL_, timeoutInterval_);
  request.httpMethod = "POST";
  // The boundary named here has to be the one the body is built with, or the service cannot split
  // the parts.
  request.setValueForHTTPHeaderField(std::string("multipart/form-data; boundary=") + kBoundary,
                                     "Content-Type");
  request.setValueForHTTPHeaderField(kAPIKey_, kAPIKeyName_);
  const auto form = KPBGRemovalServices::formForType(currentType_);
  if (form && form->sendsAccept) request.setValueForHTTPHeaderField("application/json", "Accept");
  request.httpBody = multipartFormBody(kBoundary, kAPIImageKey_, "image.jpg", jpeg, false);
  return request;
}

int64_t KPMask3rdPartyAPI::handleAnswer(const RemoteMaskAnswer& answer) {
  if (!isSuccess(answer.status)) return answer.status;
  const auto pixels = maskImageFromBody(answer);
  if (!pixels) {
    // The failure event is logged here, where the body is still at hand to choose it from.
    plat::Analytics::logEvent(remoteMaskFailureEvent(answer.body));
    return kNoUsableImage;
  }
  applied_ = applyMaskOnRect(KPMetalImage::createWithImage(*pixels), kWholeLayer);
  return answer.status;
}

std::shared_ptr<oZImage> KPMask3rdPartyAPI::maskImageFromBody(const RemoteMaskAnswer& answer) const {
  const auto form = KPBGRemovalServices::formForType(currentType_);
  if (!form || answer.body.empty()) return nullptr;
  if (form->answer == KPBGRemovalServices::AnswerForm::Image) return decodeRemoteMaskImage(answer.body);
  // The picture's text is in "result_b64", either at the top level of the answer or inside its
  // "data" object.
  const char* section = form->answer == KPBGRemovalServices::AnswerForm::JsonDataResultB64 ? "data" : "";
  const auto text = jsonString(answer.body, section, "result_b64");
  return text ? decodeRemoteMaskBase64(*text) : nullptr;
}

// The rectangle is ignored and the mask covers the whole layer. The base class's function has the
// same name, so it is reached by its qualified name.
bool KPMask3rdPartyAPI::applyMaskOnRect(const std::shared_ptr<KPMetalImage>& mask, const plat::Rect&) {
  if (!mask || mask->size().width <= 0) return false;
  if (oZSettings::getSettings().useKovaUI()) return applyWithReveal(mask);
  return KPAutoMask::applyMaskOnRect(mask, kWholeLayer);
}

bool KPMask3rdPartyAPI::applyWithReveal(const std::shared_ptr<KPMetalImage>& mask) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto history = oZAppData::getAppData()->maskHistory();
  if (!layer || !layer->image() || !history) return false;
  // Held from the first reveal step to the commit, so an undo waits for both.
  const auto guard = history->lock();
  // The steps below write straight into the layer's image, so this duplicate is the only way back
  // if the commit fails.
  const auto before = layer->image()->createDuplicate();
  if (!before) return false;
  const auto pass = std::make_shared<KPMTLPartialCopyFilter>(KPMetalContext::defaultContext());
  pass->setChannels(kAlphaChannel);
  // Each step must be complete before the next one starts and before the alpha is read back for
  // the commit.
  pass->setWaitForCompletion(true);
  // Switched back after the loop; a return added in between would leave the layer in this state.
  layer->setDisableHalfImage(true);
  for (int step = 0; step < kRevealSteps; ++step) {
    // Runs from 0 to exactly 1, so the last step covers the full height. kRevealSteps must be at
    // least 2, as the divisor would otherwise be 0.
    const float ymax = float(step) / float(kRevealSteps - 1);
    pass->setYmax(ymax);
    pass->filterImageOnTarget(mask, layer->image());
    if (const auto dataUI = KPDataUIInterface::getDataUIInterface()) dataUI->setNeedsRender(true);
    revealStepDidRun(step, ymax);
    std::this_thread::sleep_for(std::chrono::duration<double>(kRevealPauseSeconds));
  }
  layer->setDisableHalfImage(false);
  const bool committed = commitLayerAlpha(*layer);
  if (!committed) {
    plat::logError("The revealed mask could not be saved; the layer keeps its previous mask");
    layer->image()->copyImageWaitUntilCompleted(before, true);
  }
  // Needed after a failed commit too, because the reveal and the restore have both changed the
  // image.
  markLayerChanged(*layer);
  return committed;
}

void KPMask3rdPartyAPI::useMaskFromURL(const std::string& url) {
  auto sema = std::make_shared<plat::Semaphore>(0);
  {
    std::lock_guard lock(mutex_);
    sema_ = sema;
    // Counted before the task starts, so a destructor running soon after cannot miss it.
    ++fetchesRunning_;
  }
  startRemoteMaskTask(
      plat::URLRequest(url, timeoutInterval_), answerQueue_, [this, sema](RemoteMaskAnswer answer) {
        const auto pixels = isSuccess(answer.status) ? decodeRemoteMaskImage(answer.body) : nullptr;
        if (pixels)
          applyMaskOnRect(KPMetalImage::createWithImage(*pixels), kWholeLayer);
        else
          plat::logWarning("No mask picture came from the address (status {})", answer.status);
        sema->signal();
        // Has to stay last: once the count reaches 0 the destructor may go on, and the callback
        // must not touch the object any more.
        fetchEnded();
      });
}

void KPMask3rdPartyAPI::fetchEnded() {
  std::lock_guard lock(mutex_);
  --fetchesRunning_;
  // Notifying under the lock keeps the waiting destructor from going on, and destroying the
  // condition variable, before this call has finished with it.
  fetchesDone_.notify_all();
}
