#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One part of a multipart/form-data request, as the server parsed it.
struct RecordedPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string content;
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // empty for multipart/form-data, whose parts are in `parts`
  std::vector<RecordedPart> parts;

  // The first value of a header field (names compare without case).
  std::optional<std::string> header(std::string_view name) const;
};

// What the server answers.
struct CannedResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  // Seconds to wait before answering; cut short when the server stops.
  double delaySeconds = 0.0;
  // Send the status and headers, then close the connection mid-answer.
  bool dropConnection = false;
  // Above 0: the body goes out in blocks of this size, with
  // `blockDelaySeconds` before each (cut short when the server stops).
  std::size_t blockBytes = 0;
  double blockDelaySeconds = 0.0;
  // Above the body's size: the length announced, after which the body is
  // sent and the connection closed.
  std::size_t announcedLength = 0;
  // The body in chunks of blockBytes (or whole), with no length announced.
  bool chunked = false;
};

// An HTTP server on 127.0.0.1 at a port of the system's choosing, for tests of
// network clients. Answers are registered per method and path; anything else
// gets 404. Every request is recorded, from whichever server thread took it.
// Starts in the constructor and stops (cutting delays short) in the
// destructor.
class FakeHttpServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  FakeHttpServer();
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;

  void on(std::string method, std::string path, CannedResponse response);
  void on(std::string method, std::string path, Handler handler);

  std::vector<RecordedRequest> requests() const;
  // Waits (at most `timeoutSeconds`) until `count` requests have arrived.
  bool waitForRequests(std::size_t count, double timeoutSeconds) const;

 private:
  struct Impl;

  CannedResponse answer(const RecordedRequest& request);
  bool waitUnlessStopping(double seconds);

  std::unique_ptr<Impl> impl_;
  int port_ = -1;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::vector<RecordedRequest> requests_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace testsupport
