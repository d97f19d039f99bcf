#pragma once

// The one thread that moves every URL session's bytes (libcurl's multi
// interface), so that no caller's thread ever blocks on the network. Tasks
// hand themselves to it on resume() and cancel(); it reports back through the
// task, which queues the reports where the caller asked.

#include <memory>
#include <thread>

namespace plat {

class URLSessionTask;

class URLTransferEngine {
 public:
  static URLTransferEngine& shared();

  URLTransferEngine();
  ~URLTransferEngine();
  URLTransferEngine(const URLTransferEngine&) = delete;
  URLTransferEngine& operator=(const URLTransferEngine&) = delete;

  void start(std::shared_ptr<URLSessionTask> task);
  void cancel(std::shared_ptr<URLSessionTask> task);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace plat
