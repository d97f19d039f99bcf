#pragma once

// What the remote masks share: the multipart upload body, a data task whose
// answer is capped in size, and the decoding of the answer into a CPU image
// no larger than the GPU takes. Answers come from outside, so each step
// checks what it gets and answers "nothing usable" instead of trusting it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"

class oZImage;

namespace plat {
class URLSessionTask;
}

// The current layer's picture, opaque, no longer than `maxSide` on its long
// side: what a remote mask service is sent. Nothing without a current layer.
std::optional<plat::graphics::Image> opaqueUploadCopyOfCurrentLayer(int maxSide);

// Larger answers are cut off: no mask of the largest GPU side needs more.
inline constexpr std::size_t kRemoteMaskMaxAnswerBytes = 64u << 20;
// Event names keep this many characters of a server's message.
inline constexpr std::size_t kRemoteMaskMaxMessageLength = 40;

// One file part: the boundary line, the part's headers, the bytes and the
// closing boundary, each line ended by CR LF; `leadingLineBreak` puts one
// CR LF before the first boundary.
std::vector<uint8_t> multipartFormBody(std::string_view boundary, std::string_view field,
                                       std::string_view filename, std::span<const uint8_t> bytes,
                                       bool leadingLineBreak);

struct RemoteMaskAnswer {
  int status = 0;  // 0 when there was no complete answer
  std::vector<uint8_t> body;
  bool tooLarge = false;  // the body passed the cap and was cut off
};

// Sends the request on the shared session and reports on `queue` (never the
// main queue, which a waiting caller may be holding). A transport failure
// reports status 0, unless it was the cap that stopped an answer.
std::shared_ptr<plat::URLSessionTask> startRemoteMaskTask(plat::URLRequest request, plat::DispatchQueue queue,
                                                          std::function<void(RemoteMaskAnswer)> completion);

// An RGBA 8-bit image of the picture's pixels as stored; null for bytes that
// are no picture or one whose longer side exceeds the largest GPU side.
std::shared_ptr<oZImage> decodeRemoteMaskImage(std::vector<uint8_t> bytes);
// The same for a Base64 text (a PNG by the services' description).
std::shared_ptr<oZImage> decodeRemoteMaskBase64(std::string_view text);

// "fatal_3m_" and the body's "Msg" text with spaces as "_", only letters,
// digits and "_" kept, cut to kRemoteMaskMaxMessageLength; "fatal_3m_image"
// when the body is no JSON object with a usable "Msg" text.
std::string remoteMaskFailureEvent(std::span<const uint8_t> body);
