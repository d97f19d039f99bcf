/*
 * Builds tasks from requests completed with the session's defaults, and remembers them weakly so
 * that they can be cancelled together without being kept alive. A task does nothing until it is
 * resumed; the blocking load is an ordinary task that is resumed and then waited for on a
 * semaphore. The mutex guards only the task list, as the configuration and delegate queue are
 * const.
 */
#include "platform/foundation/URLSession.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"

namespace plat {
namespace {

// Shared by all sessions, so identifiers are unique across them; the atomic increment lets threads
// make tasks at the same time.
std::atomic<std::uint64_t> nextTaskIdentifier{1};

}  // namespace

URLSession& URLSession::shared() {
  static URLSession session;
  return session;
}

URLSession::URLSession(URLSessionConfiguration configuration, std::optional<DispatchQueue> delegateQueue)
    : configuration_(std::move(configuration)), delegateQueue_(std::move(delegateQueue)) {}

URLRequest URLSession::prepared(URLRequest request) const {
  if (request.timeoutInterval <= 0) request.timeoutInterval = configuration_.timeoutIntervalForRequest;
  if (request.maximumResponseBytes == 0) request.maximumResponseBytes = configuration_.maximumResponseBytes;
  for (const auto& [name, value] : configuration_.httpAdditionalHeaders) {
    if (!request.valueForHTTPHeaderField(name)) request.headers.emplace_back(name, value);
  }
  return request;
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request,
                                                     URLSessionTask::Completion completion,
                                                     std::optional<DispatchQueue> queue) {
  // The queue named for this task wins, then the session's, then the main queue.
  DispatchQueue target = queue ? *queue : delegateQueue_ ? *delegateQueue_ : DispatchQueue::main();
  auto task = std::make_shared<URLSessionTask>(URLSessionTask::ConstructionKey{}, nextTaskIdentifier++,
                                               prepared(std::move(request)), std::move(target),
                                               std::move(completion));
  std::lock_guard lock(mutex_);
  // Expired entries are swept out whenever a task is added, so the list does not grow with every
  // request ever made.
  std::erase_if(tasks_, [](const auto& weak) { return weak.expired(); });
  tasks_.push_back(task);
  return task;
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(std::string url, URLSessionTask::Completion completion,
                                                     std::optional<DispatchQueue> queue) {
  return dataTask(URLRequest(std::move(url)), std::move(completion), std::move(queue));
}

URLSession::Result URLSession::loadSynchronously(URLRequest request) {
  if (RunLoop::main().isCurrentThread()) {
    logWarning("URLSession: loading {} synchronously on the main thread", request.url);
  }
  Result result;
  Semaphore done;
  // The callback captures locals by reference, which holds only because wait() has no timeout and
  // this frame lasts until signal(). The result is stored before signalling, since the waiter
  // reads it as soon as it wakes. Reporting on a global queue keeps the completion off the
  // session's own queue, which the caller may be blocking.
  auto task = dataTask(
      std::move(request),
      [&](const std::vector<std::uint8_t>& data, const std::optional<URLResponse>& response,
          const std::optional<URLError>& error) {
        result = Result{data, response, error};
        done.signal();
      },
      DispatchQueue::global());
  task->resume();
  done.wait();
  return result;
}

void URLSession::invalidateAndCancel() {
  // Strong references are gathered under the lock and cancelled after it is released, so cancel()
  // never runs with the session's mutex held.
  std::vector<std::shared_ptr<URLSessionTask>> live;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : tasks_) {
      if (auto task = weak.lock()) live.push_back(std::move(task));
    }
    tasks_.clear();
  }
  for (auto& task : live) task->cancel();
}

}  // namespace plat
