#pragma once

// One data task of a URLSession. It starts suspended; resume() sends it. What
// it reports (the response, blocks of data, progress and, exactly once, the
// completion) is queued on the queue named when it was made, in that order;
// on a serial queue (the main queue by default) they arrive in order.
//
// cancel() works in every state: a task that has not finished completes with a
// Cancelled error, and nothing else is reported after the completion.
//
// Thread-safety: every method may be called from any thread.

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {

enum class URLSessionTaskState { Running, Suspended, Canceling, Completed };

struct URLSessionTaskProgress {
  std::int64_t bytesReceived = 0;
  std::int64_t bytesExpectedToReceive = -1;  // -1: not known
  std::int64_t bytesSent = 0;
  std::int64_t bytesExpectedToSend = 0;

  bool operator==(const URLSessionTaskProgress&) const = default;
};

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
 public:
  // On success `error` is empty and `response` set (whatever its status); on
  // failure `data` is empty and `response` is set only if one had arrived.
  using Completion =
      std::function<void(const std::vector<std::uint8_t>& data, const std::optional<URLResponse>& response,
                         const std::optional<URLError>& error)>;
  using ResponseHandler = std::function<void(const URLResponse&)>;
  using DataHandler = std::function<void(const std::vector<std::uint8_t>& block)>;
  using ProgressHandler = std::function<void(const URLSessionTaskProgress&)>;

  class ConstructionKey {
    friend class URLSession;
    ConstructionKey() = default;
  };
  URLSessionTask(ConstructionKey, std::uint64_t identifier, URLRequest request, DispatchQueue queue,
                 Completion completion);
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  // Set these before resume().
  void setResponseHandler(ResponseHandler handler);
  void setDataHandler(DataHandler handler);
  void setProgressHandler(ProgressHandler handler);

  void resume();
  void cancel();

  URLSessionTaskState state() const;
  std::uint64_t taskIdentifier() const { return identifier_; }
  const URLRequest& originalRequest() const { return request_; }
  std::optional<URLResponse> response() const;
  std::optional<URLError> error() const;
  URLSessionTaskProgress progress() const;

  // For the transfer engine only: each queues its report on the task's queue.
  bool wantsData() const;
  void reportResponse(const URLResponse& response);
  void reportData(std::vector<std::uint8_t> block);
  void reportProgress(const URLSessionTaskProgress& progress);
  // Only the first call counts.
  void complete(std::vector<std::uint8_t> data, std::optional<URLResponse> response,
                std::optional<URLError> error);

 private:
  const std::uint64_t identifier_;
  const URLRequest request_;
  const DispatchQueue queue_;
  mutable std::mutex mutex_;
  Completion completion_;
  ResponseHandler responseHandler_;
  DataHandler dataHandler_;
  ProgressHandler progressHandler_;
  URLSessionTaskState state_ = URLSessionTaskState::Suspended;
  bool finished_ = false;  // complete() has been called
  std::optional<URLResponse> response_;
  std::optional<URLError> error_;
  URLSessionTaskProgress progress_;
};

}  // namespace plat
