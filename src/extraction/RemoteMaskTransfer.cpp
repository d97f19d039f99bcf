/*
 * Builds the opaque layer copy and the multipart body for an upload, runs the request under a size
 * cap, and turns the answer's bytes or Base64 text into a CPU image or its error body into an
 * event name. The handlers and the completion of one task share a CapState, so a transfer
 * cancelled for its size can be told from one that failed. Failures come back as null, an empty
 * optional, an unset status or a fallback name.
 */
#include "extraction/RemoteMaskTransfer.h"

#include <atomic>
#include <mutex>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/ImageCopies.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLSession.h"
#include "platform/imageio/ImageSource.h"

namespace {

void append(std::vector<uint8_t>& body, std::string_view text) {
  body.insert(body.end(), text.begin(), text.end());
}

// Shared by the task's reports: how much has come, and whether the cap cut it.
struct CapState {
  std::atomic<std::size_t> received = 0;
  std::atomic<bool> tooLarge = false;
  std::mutex mutex;
  // Weak, because the task's handlers hold this state: a strong pointer back would close a cycle
  // and keep both alive.
  std::weak_ptr<plat::URLSessionTask> task;

  // Sets the flag before cancelling, so the completion that the cancellation brings about already
  // finds it. The task is copied out under the lock and cancelled after it is released, so nothing
  // that cancel sets off runs with the mutex held.
  void stop() {
    tooLarge = true;
    std::shared_ptr<plat::URLSessionTask> running;
    {
      std::lock_guard lock(mutex);
      running = task.lock();
    }
    if (running) running->cancel();
  }
};

std::string_view textOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// The boundary must be the one the request's Content-Type header names, and must not occur within
// the bytes, or the receiver would end the part there.
std::vector<uint8_t> multipartFormBody(std::string_view boundary, std::string_view field,
                                       std::string_view filename, std::span<const uint8_t> bytes,
                                       bool leadingLineBreak) {
  std::vector<uint8_t> body;
  body.reserve(bytes.size() + 256);
  if (leadingLineBreak) append(body, "\r\n");
  append(body, "--");
  append(body, boundary);
  append(body, "\r\n");
  append(body, "Content-Disposition: form-data; name=\"");
  append(body, field);
  append(body, "\"; filename=\"");
  append(body, filename);
  append(body, "\"\r\n");
  append(body, "Content-Type: image/jpg\r\n\r\n");
  body.insert(body.end(), bytes.begin(), bytes.end());
  append(body, "\r\n--");
  append(body, boundary);
  append(body, "--\r\n");
  return body;
}

std::shared_ptr<plat::URLSessionTask> startRemoteMaskTask(plat::URLRequest request, plat::DispatchQueue queue,
                                                          std::function<void(RemoteMaskAnswer)> completion) {
  auto cap = std::make_shared<CapState>();
  auto task = plat::URLSession::shared().dataTask(
      std::move(request),
      [cap, completion = std::move(completion)](const std::vector<uint8_t>& data,
                                                const std::optional<plat::URLResponse>& response,
                                                const std::optional<plat::URLError>& error) {
        RemoteMaskAnswer answer;
        // The reports of the last blocks may come after the transfer ended,
        // too late to stop it; the size of what came decides as well.
        answer.tooLarge = cap->tooLarge || data.size() > kRemoteMaskMaxAnswerBytes;
        // A cancelled transfer arrives with an error, yet when the cap was the cause the server's
        // status is still passed on. The body stays empty in both cases, so an empty body alone
        // does not tell them apart.
        if (response && (!error || answer.tooLarge)) answer.status = response->statusCode;
        if (!error && !answer.tooLarge) answer.body = data;
        completion(std::move(answer));
      },
      queue);
  task->setResponseHandler([cap](const plat::URLResponse& response) {
    // The cap is cast to signed rather than the length to unsigned: a negative length, as for an
    // unknown size, would otherwise become huge and stop the task.
    if (response.expectedContentLength > std::int64_t(kRemoteMaskMaxAnswerBytes)) cap->stop();
  });
  task->setDataHandler([cap](const std::vector<uint8_t>& block) {
    // Compares the total including this block: exactly 67,108,864 bytes pass, one more stops the
    // task.
    if ((cap->received += block.size()) > kRemoteMaskMaxAnswerBytes) cap->stop();
  });
  {
    // Must come before resume, or an early report could find no task to cancel.
    std::lock_guard lock(cap->mutex);
    cap->task = task;
  }
  task->resume();
  return task;
}

std::shared_ptr<oZImage> decodeRemoteMaskImage(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  const auto source = plat::imageio::ImageSource::createWithData(std::move(bytes));
  if (!source) return nullptr;
  // Checked before createImage, so an oversized picture is refused without asking for its pixels.
  const int largest = oZCommon::getMaxSupportedGPUDim();
  if (source->pixelWidth() > largest || source->pixelHeight() > largest) {
    plat::logWarning("The mask answer of {}x{} pixels is larger than {} pixels", source->pixelWidth(),
                     source->pixelHeight(), largest);
    return nullptr;
  }
  const auto image = source->createImage();
  return image ? oZImage::createWithImageDirect(*image) : nullptr;
}

std::shared_ptr<oZImage> decodeRemoteMaskBase64(std::string_view text) {
  auto bytes = plat::Base64::decode(text);
  return bytes ? decodeRemoteMaskImage(std::move(*bytes)) : nullptr;
}

std::string remoteMaskFailureEvent(std::span<const uint8_t> body) {
  const std::string fallback = "fatal_3m_image";
  if (body.empty()) return fallback;
  const auto root = plat::Json::parse(textOf(body));
  const plat::Value* message = root && root->isDictionary() ? root->find("Msg") : nullptr;
  if (!message || !message->isString()) return fallback;
  std::string kept;
  for (const char c : message->asString()) {
    // Counts kept characters, not those read, so dropped ones use up no room. "Bad image: 7" gives
    // "fatal_3m_Bad_image_7": the colon goes, both spaces become "_".
    if (kept.size() == kRemoteMaskMaxMessageLength) break;
    const bool asciiLetterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (asciiLetterOrDigit || c == '_') kept.push_back(c);
    if (c == ' ') kept.push_back('_');
  }
  return kept.empty() ? fallback : "fatal_3m_" + kept;
}

std::optional<plat::graphics::Image> opaqueUploadCopyOfCurrentLayer(int maxSide) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return std::nullopt;
  const auto copy = scaledCopyOfImage(
      layer->image(), oZUtility::getMaxSizeForMaxDimArbitrarySize(maxSide, layer->image()->size()));
  const auto pixels = copy ? copy->getPixelRepresentation() : nullptr;
  if (!pixels) return std::nullopt;
  // Works on the scaled copy's pixels, which are then packed as RGBA for the upload.
  pixels->setAlpha(255);
  return plat::graphics::Image::fromRGBA(pixels->width(), pixels->height(), rgbaBytesOf(*pixels));
}
