#pragma once

// HTTP(S) data tasks. Making and resuming a task never blocks: one transfer
// thread shared by all sessions moves the bytes, and each task reports on the
// queue its caller names (the session's queue, else the main queue). Only
// http and https addresses are fetched; redirects are followed; answers with
// any status are answers, and only transport failures are errors.

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/URLSessionTask.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct URLSessionConfiguration {
  // Idle time allowed to requests that do not set their own.
  double timeoutIntervalForRequest = 60.0;
  // Largest answer taken by requests that do not set their own; 0: any.
  std::uint64_t maximumResponseBytes = 0;
  // Sent with every request unless the request sets the same field.
  HTTPHeaderFields httpAdditionalHeaders;
};

class URLSession {
 public:
  struct Result {
    std::vector<std::uint8_t> data;
    std::optional<URLResponse> response;
    std::optional<URLError> error;
  };

  static URLSession& shared();

  explicit URLSession(URLSessionConfiguration configuration = {},
                      std::optional<DispatchQueue> delegateQueue = std::nullopt);
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  const URLSessionConfiguration& configuration() const { return configuration_; }

  // A suspended task; call resume() to send it.
  std::shared_ptr<URLSessionTask> dataTask(URLRequest request, URLSessionTask::Completion completion,
                                           std::optional<DispatchQueue> queue = std::nullopt);
  std::shared_ptr<URLSessionTask> dataTask(std::string url, URLSessionTask::Completion completion,
                                           std::optional<DispatchQueue> queue = std::nullopt);

  // Sends the request and waits for its outcome on the calling thread. Meant
  // for background queues; on the main thread it would freeze the interface.
  Result loadSynchronously(URLRequest request);

  // Cancels every task of this session that has not finished.
  void invalidateAndCancel();

 private:
  URLRequest prepared(URLRequest request) const;

  const URLSessionConfiguration configuration_;
  const std::optional<DispatchQueue> delegateQueue_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<URLSessionTask>> tasks_;
};

}  // namespace plat
