/*
 * Runs an HTTP server on a loopback port and answers from a table keyed by method and path. A
 * request that a route matches goes through one path: record() copies it out of httplib's types,
 * answer() stores it, runs the handler and sits out the delay, and apply() turns the canned
 * response into httplib calls. Server threads and the test share the table, the request list and
 * the stop flag under one mutex. One condition variable signals both new requests and stopping.
 */
#include "support/FakeHttpServer.h"

// The system's cpp-httplib is built with these (its pkg-config flags say so);
// the layout of its types depends on them.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>

namespace testsupport {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts matter because tolower is undefined for a negative char, which bytes above 127 can
    // be.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  for (const auto& [name, value] : request.headers) recorded.headers.emplace_back(name, value);
  recorded.body = request.body;
  for (const auto& [name, part] : request.files)
    recorded.parts.push_back({part.name, part.filename, part.content_type, part.content});
  return recorded;
}

using Wait = std::function<bool(double)>;

// Sends the body block by block, waiting before each; an announced length
// beyond the body is never reached, which fails the transfer.
void sendInBlocks(const CannedResponse& canned, httplib::Response& response, const Wait& wait) {
  // With a 10-byte body and no announced length this is 10 and the transfer completes. Announcing
  // 25 makes httplib ask again at offset 10, where the provider returns false.
  const std::size_t length = std::max(canned.announcedLength, canned.body.size());
  const std::size_t block =
      canned.blockBytes > 0 ? canned.blockBytes : std::max<std::size_t>(canned.body.size(), 1);
  // The body and the wait are captured by value because httplib calls the provider after the route
  // handler has returned, when the canned response is gone.
  response.set_content_provider(length, canned.contentType,
                                [body = canned.body, block, delay = canned.blockDelaySeconds, wait](
                                    std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset >= body.size()) return false;
                                  if (delay > 0 && !wait(delay)) return false;
                                  // The last block may be shorter: 10 bytes in blocks of 4 go out
                                  // as 4, 4 and 2.
                                  const std::size_t size = std::min(block, body.size() - offset);
                                  return sink.write(body.data() + offset, size);
                                });
}

void sendInChunks(const CannedResponse& canned, httplib::Response& response) {
  const std::size_t block =
      canned.blockBytes > 0 ? canned.blockBytes : std::max<std::size_t>(canned.body.size(), 1);
  response.set_chunked_content_provider(
      canned.contentType, [body = canned.body, block](std::size_t offset, httplib::DataSink& sink) {
        // The offset counts the body bytes already written, so reaching the size means all are
        // out. done() then ends the chunked body; an empty body gets there on the first call.
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        return sink.write(body.data() + offset, std::min(block, body.size() - offset));
      });
}

void apply(const CannedResponse& canned, httplib::Response& response, const Wait& wait) {
  response.status = canned.status;
  for (const auto& [name, value] : canned.headers) response.set_header(name, value);
  // The order of the cases decides: chunked comes first, then paced or over-announced bodies, then
  // plain ones, and what remains is the dropped connection.
  if (canned.chunked) {
    sendInChunks(canned, response);
    return;
  }
  if (!canned.dropConnection && (canned.blockBytes > 0 || canned.announcedLength > canned.body.size())) {
    sendInBlocks(canned, response, wait);
    return;
  }
  if (!canned.dropConnection) {
    response.set_content(canned.body, canned.contentType);
    return;
  }
  // Promises a body, then fails to provide it: the server closes the socket.
  std::size_t promised = std::max<std::size_t>(canned.body.size(), 1);
  // At least one byte is promised, so that even an empty body leaves something to fail on.
  response.set_content_provider(promised, canned.contentType,
                                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [fieldName, value] : headers) {
    if (sameName(fieldName, name)) return value;
  }
  return std::nullopt;
}

struct FakeHttpServer::Impl {
  httplib::Server server;
};

FakeHttpServer::FakeHttpServer() : impl_(std::make_unique<Impl>()) {
  auto& server = impl_->server;
  // One request per connection, so that stopping never waits on an idle
  // keep-alive connection.
  server.set_keep_alive_max_count(1);
  auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    apply(answer(record(request)), response, [this](double seconds) { return waitUnlessStopping(seconds); });
  };
  // The patterns match any path, so unregistered paths also reach answer() and are recorded before
  // their 404.
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Options(".*", dispatch);
  // Binding here rather than on the thread makes the port known by the time the constructor
  // returns.
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() does nothing to a server that is not running yet, so a server
  // destroyed right after construction would otherwise never stop.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
}

FakeHttpServer::~FakeHttpServer() {
  {
    // The flag changes under the mutex so that a waiter between checking it and going to sleep
    // cannot miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Waking delayed answers before the join keeps the destructor from sitting out their full
  // delays.
  changed_.notify_all();
  impl_->server.stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void FakeHttpServer::on(std::string method, std::string path, CannedResponse response) {
  on(std::move(method), std::move(path), [response](const RecordedRequest&) { return response; });
}

void FakeHttpServer::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Registering the same method and path again replaces the earlier handler.
  handlers_[{std::move(method), std::move(path)}] = std::move(handler);
}

CannedResponse FakeHttpServer::answer(const RecordedRequest& request) {
  Handler handler;
  {
    // The handler is copied out and run without the lock, so it may call back into this server,
    // and a slow one does not hold up other requests.
    std::lock_guard lock(mutex_);
    // Recording comes before the handler and the delay, so waitForRequests() can return while the
    // answer is still held back.
    requests_.push_back(request);
    auto found = handlers_.find({request.method, request.path});
    if (found != handlers_.end()) handler = found->second;
  }
  changed_.notify_all();
  if (!handler) return CannedResponse{.status = 404, .body = "not found"};
  CannedResponse response = handler(request);
  if (response.delaySeconds > 0 && !waitUnlessStopping(response.delaySeconds)) {
    response.dropConnection = true;
  }
  return response;
}

bool FakeHttpServer::waitUnlessStopping(double seconds) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so true here means the full time passed. A new request
  // also wakes this wait, but the predicate is still false then and the wait goes on.
  return !changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeHttpServer::waitForRequests(std::size_t count, double timeoutSeconds) const {
  std::unique_lock lock(mutex_);
  // The list only grows, so the count covers all requests since construction, and a count already
  // reached returns at once.
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return requests_.size() >= count; });
}

}  // namespace testsupport
