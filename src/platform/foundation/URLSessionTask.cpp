/*
 * Carries one request from Suspended through Running, and Canceling if cancelled, to Completed,
 * handing the transfer itself to a shared engine. Response, data and progress reports are posted
 * to the task's queue, as is the completion, and each posted block holds the task alive until it
 * has run. The mutex guards state and handlers but is released before a handler or the engine is
 * called, so handlers may call back into the task.
 */
#include "platform/foundation/URLSessionTask.h"

#include "platform/foundation/URLTransferEngine.h"

namespace plat {

URLSessionTask::URLSessionTask(ConstructionKey, std::uint64_t identifier, URLRequest request,
                               DispatchQueue queue, Completion completion)
    : identifier_(identifier),
      request_(std::move(request)),
      queue_(std::move(queue)),
      completion_(std::move(completion)) {}

void URLSessionTask::setResponseHandler(ResponseHandler handler) {
  std::lock_guard lock(mutex_);
  responseHandler_ = std::move(handler);
}

void URLSessionTask::setDataHandler(DataHandler handler) {
  std::lock_guard lock(mutex_);
  dataHandler_ = std::move(handler);
}

void URLSessionTask::setProgressHandler(ProgressHandler handler) {
  std::lock_guard lock(mutex_);
  progressHandler_ = std::move(handler);
}

void URLSessionTask::resume() {
  {
    std::lock_guard lock(mutex_);
    // Only the first call starts a transfer; resuming a running, cancelled or completed task does
    // nothing.
    if (state_ != URLSessionTaskState::Suspended) return;
    state_ = URLSessionTaskState::Running;
  }
  URLTransferEngine::shared().start(shared_from_this());
}

void URLSessionTask::cancel() {
  bool wasSuspended = false;
  {
    std::lock_guard lock(mutex_);
    if (state_ == URLSessionTaskState::Completed || state_ == URLSessionTaskState::Canceling) return;
    wasSuspended = state_ == URLSessionTaskState::Suspended;
    state_ = URLSessionTaskState::Canceling;
  }
  // A task that was never resumed has not been handed to the engine, so its completion is
  // delivered from here with a Cancelled error.
  if (wasSuspended) {
    complete({}, std::nullopt, URLError::make(URLErrorCode::Cancelled));
    return;
  }
  URLTransferEngine::shared().cancel(shared_from_this());
}

URLSessionTaskState URLSessionTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<URLResponse> URLSessionTask::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

std::optional<URLError> URLSessionTask::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

URLSessionTaskProgress URLSessionTask::progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

bool URLSessionTask::wantsData() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(dataHandler_);
}

// Reports check the state when they run, so that none arrives after the
// completion even if a cancel overtook them on the way.
void URLSessionTask::reportResponse(const URLResponse& response) {
  // The handler is copied under the lock, so a report already queued keeps its handler even when
  // complete() clears the member before it runs.
  ResponseHandler handler;
  {
    std::lock_guard lock(mutex_);
    response_ = response;
    handler = responseHandler_;
  }
  if (!handler) return;
  queue_.async([self = shared_from_this(), handler, response] {
    if (self->state() != URLSessionTaskState::Completed) handler(response);
  });
}

void URLSessionTask::reportData(std::vector<std::uint8_t> block) {
  DataHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = dataHandler_;
  }
  // Without a data handler the block is dropped here, and nothing is queued.
  if (!handler) return;
  queue_.async([self = shared_from_this(), handler, block = std::move(block)] {
    if (self->state() != URLSessionTaskState::Completed) handler(block);
  });
}

void URLSessionTask::reportProgress(const URLSessionTaskProgress& progress) {
  ProgressHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Stored even when there is no handler, so progress() stays current for callers that poll.
    progress_ = progress;
    handler = progressHandler_;
  }
  if (!handler) return;
  queue_.async([self = shared_from_this(), handler, progress] {
    if (self->state() != URLSessionTaskState::Completed) handler(progress);
  });
}

void URLSessionTask::complete(std::vector<std::uint8_t> data, std::optional<URLResponse> response,
                              std::optional<URLError> error) {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    // Makes the completion run at most once. state_ turns Completed only later, on the queue, so a
    // cancel() in between still passes its own check; this flag stops a second completion that
    // might follow.
    if (finished_) return;
    finished_ = true;
    // A response reported earlier is kept when the task ends without one, as after a failure
    // midway.
    if (response) response_ = response;
    error_ = error;
    completion = std::move(completion_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. Clearing
    // the handlers too releases their captures, which breaks a reference cycle if one of them
    // holds this task.
    completion_ = nullptr;
    responseHandler_ = nullptr;
    dataHandler_ = nullptr;
    progressHandler_ = nullptr;
  }
  // The state turns Completed on the queue, right before the completion runs,
  // so that reports queued before it still arrive.
  queue_.async([self = shared_from_this(), completion = std::move(completion), data = std::move(data),
                response = std::move(response), error = std::move(error)] {
    {
      std::lock_guard lock(self->mutex_);
      self->state_ = URLSessionTaskState::Completed;
    }
    if (completion) completion(data, response, error);
  });
}

}  // namespace plat
