/*
 * Drives URLSession against a local FakeHttpServer and checks what callers get back: response,
 * body, error, thread and number of completions. Most tests build a request, attach a completion
 * that writes into an Outcome, resume the task and then turn the main run loop until that
 * completion has run. The loop has to be turned by the test because completions arrive on the main
 * queue unless the caller names another one. Two tests leave the main loop alone: one waits on a
 * semaphore for a named queue, the other loads synchronously from a background queue.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/VirtualClock.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using plat::DispatchQueue;
using plat::RunLoop;
using plat::URLError;
using plat::URLErrorCode;
using plat::URLRequest;
using plat::URLResponse;
using plat::URLSession;
using plat::URLSessionTask;
using plat::URLSessionTaskState;
using testsupport::CannedResponse;
using testsupport::FakeHttpServer;

constexpr double kPatience = 30.0;  // real seconds; only a broken build waits this long

// Holds what one completion handler was given. The call count is kept apart from the contents,
// since a second completion would overwrite the other fields without a trace.
struct Outcome {
  int calls = 0;
  bool onMainThread = false;
  std::string body;
  std::optional<URLResponse> response;
  std::optional<URLError> error;
};

// Gives each test its own main loop, server and session. Members are destroyed in reverse order,
// so the session goes before the server it talks to.
class URLSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { RunLoop::resetMain(std::make_shared<plat::VirtualClock>()); }
  // Puts the steady clock back, so that later tests in the same process do not inherit the virtual
  // one.
  void TearDown() override { RunLoop::resetMain(plat::Clock::steady()); }

  // The handler keeps a reference, so the Outcome must outlive the completion of the task it is
  // passed to.
  URLSessionTask::Completion recordInto(Outcome& outcome) {
    return [&outcome](const std::vector<std::uint8_t>& data, const std::optional<URLResponse>& response,
                      const std::optional<URLError>& error) {
      ++outcome.calls;
      outcome.onMainThread = RunLoop::main().isCurrentThread();
      outcome.body.assign(data.begin(), data.end());
      outcome.response = response;
      outcome.error = error;
    };
  }

  // Sends the request and runs the main loop until its completion has run.
  Outcome fetch(URLRequest request) {
    Outcome outcome;
    auto task = session_.dataTask(std::move(request), recordInto(outcome));
    task->resume();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.calls > 0; }, kPatience));
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
    return outcome;
  }

  FakeHttpServer server_;
  URLSession session_;
};

TEST_F(URLSessionTest, GetDeliversStatusHeadersAndBodyOnTheMainQueue) {
  server_.on("GET", "/photos",
             CannedResponse{.body = R"({"hits":[]})",
                            .contentType = "application/json; charset=utf-8",
                            .headers = {{"X-Ratelimit-Remaining", "41"}}});
  URLRequest request(server_.url("/photos?q=red%20fox&page=2"));
  request.setValueForHTTPHeaderField("Client-ID abc", "Authorization");

  Outcome outcome = fetch(request);

  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.onMainThread);
  EXPECT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode, 200);
  // The type comes without its parameters: "application/json; charset=utf-8" gives
  // "application/json".
  EXPECT_EQ(outcome.response->mimeType(), "application/json");
  // Looked up in lower case although the server sent "X-Ratelimit-Remaining": header names match
  // in either case.
  EXPECT_EQ(outcome.response->valueForHTTPHeaderField("x-ratelimit-remaining"), "41");
  EXPECT_EQ(outcome.response->url, request.url);
  EXPECT_EQ(outcome.body, R"({"hits":[]})");

  auto received = server_.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].path, "/photos");
  // The target keeps the query exactly as the request spelled it, with "%20" still encoded, while
  // the path above ends before the question mark.
  EXPECT_EQ(received[0].target, "/photos?q=red%20fox&page=2");
  EXPECT_EQ(received[0].header("Authorization"), "Client-ID abc");
}

TEST_F(URLSessionTest, MethodHeadersAndBodyReachTheServer) {
  struct Case {
    const char* method;
    std::string body;
  };
  // The bodies cover line breaks inside the data, an empty body and one of 100,000 bytes that is
  // unlikely to leave in a single write.
  for (const Case& c : {Case{"POST", "--boundary\r\nimage bytes\r\n--boundary--"}, Case{"PUT", "{\"a\":1}"},
                        Case{"DELETE", ""}, Case{"POST", std::string(100'000, 'x')}}) {
    // A new server for each case starts with an empty request list, so the size check below can
    // expect exactly one.
    FakeHttpServer server;
    server.on(c.method, "/upload", CannedResponse{.status = 201, .body = "stored"});
    URLRequest request(server.url("/upload"));
    request.httpMethod = c.method;
    request.setHTTPBody(c.body);
    request.setValueForHTTPHeaderField("application/x-test; boundary=boundary", "Content-Type");

    Outcome outcome = fetch(request);

    ASSERT_TRUE(outcome.response) << c.method;
    EXPECT_EQ(outcome.response->statusCode, 201) << c.method;
    EXPECT_EQ(outcome.body, "stored");
    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    EXPECT_EQ(received[0].body, c.body);
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-test; boundary=boundary");
  }
}

TEST_F(URLSessionTest, NotFoundIsAnAnswerNotAnError) {
  // Nothing is registered for this path, so the fake server answers 404 by itself. An HTTP status,
  // even a failing one, arrives as a response; the error is kept for requests that got no usable
  // answer.
  Outcome outcome = fetch(URLRequest(server_.url("/missing")));
  EXPECT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode, 404);
  EXPECT_EQ(outcome.body, "not found");
}

TEST_F(URLSessionTest, RedirectsAreFollowedToTheFinalAddress) {
  // The Location is relative, so the session has to resolve it against the first address. The
  // response then reports the address it ended at, not the one requested.
  server_.on("GET", "/old", CannedResponse{.status = 302, .headers = {{"Location", "/new"}}});
  server_.on("GET", "/new", CannedResponse{.body = "moved here"});
  Outcome outcome = fetch(URLRequest(server_.url("/old")));
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode, 200);
  EXPECT_EQ(outcome.response->url, server_.url("/new"));
  EXPECT_EQ(outcome.body, "moved here");
}

TEST_F(URLSessionTest, TransportFailuresCompleteOnceWithTheirKind) {
  std::string closedPort;
  {
    // Lives only long enough to lend its address. Once the block ends the server is gone, and
    // connecting to that port should be refused.
    FakeHttpServer gone;
    closedPort = gone.url("/");
  }
  server_.on("GET", "/drop", CannedResponse{.body = "never sent", .dropConnection = true});
  server_.on("GET", "/slow", CannedResponse{.body = "late", .delaySeconds = 20.0});
  struct Case {
    std::string url;
    double timeout;
    URLErrorCode expected;
  };
  // The slow answer is held back for 20 seconds against a timeout of 0.2, so the timeout comes
  // first. The ftp and file addresses are well formed, yet they fail as BadURL just like plain
  // text, because the session loads neither scheme.
  const Case cases[] = {
      {server_.url("/drop"), 0.0, URLErrorCode::NetworkConnectionLost},
      {server_.url("/slow"), 0.2, URLErrorCode::TimedOut},
      {closedPort, 0.0, URLErrorCode::CannotConnectToHost},
      {"ftp://127.0.0.1/file", 0.0, URLErrorCode::BadURL},
      {"file:///etc/passwd", 0.0, URLErrorCode::BadURL},
      {"not an address", 0.0, URLErrorCode::BadURL},
  };
  for (const Case& c : cases) {
    Outcome outcome = fetch(URLRequest(c.url, c.timeout));
    ASSERT_TRUE(outcome.error) << c.url;
    EXPECT_EQ(outcome.error->code, c.expected) << c.url << ": " << outcome.error->message;
    EXPECT_FALSE(outcome.error->localizedDescription().empty());
    EXPECT_TRUE(outcome.body.empty());
    EXPECT_TRUE(outcome.onMainThread);
    RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(outcome.calls, 1) << c.url;
  }
}

TEST_F(URLSessionTest, CancelCompletesOnceWithCancelledAndStopsTheTransfer) {
  server_.on("GET", "/slow", CannedResponse{.body = "late", .delaySeconds = 20.0});
  Outcome running;
  auto task = session_.dataTask(server_.url("/slow"), recordInto(running));
  task->resume();
  // Waits until the server has seen the request, so that cancel() hits a transfer under way and
  // not one that has yet to start.
  ASSERT_TRUE(server_.waitForRequests(1, kPatience));
  task->cancel();
  // The repeated call must change nothing; the count at the end would show a second completion.
  task->cancel();
  // Cancelling does not complete the task on the spot. The completion still has to come through
  // the main loop, which has not been turned since, so the state is Canceling here and Completed
  // only after the wait below.
  EXPECT_EQ(task->state(), URLSessionTaskState::Canceling);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return running.calls > 0; }, kPatience));
  ASSERT_TRUE(running.error);
  EXPECT_EQ(running.error->code, URLErrorCode::Cancelled);
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);

  // A task cancelled before its first resume() still owes its caller a completion, though it never
  // reaches the network.
  Outcome neverSent;
  auto suspended = session_.dataTask(server_.url("/photos"), recordInto(neverSent));
  suspended->cancel();
  suspended->resume();  // too late: a cancelled task stays cancelled
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return neverSent.calls > 0; }, kPatience));
  ASSERT_TRUE(neverSent.error);
  EXPECT_EQ(neverSent.error->code, URLErrorCode::Cancelled);

  // Turns the loop a little longer, giving a stray second completion the chance to show up before
  // the counts are checked.
  RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(running.calls, 1);
  EXPECT_EQ(neverSent.calls, 1);
  // Only "/slow" was received; the task cancelled while suspended sent nothing.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(URLSessionTest, ResponseDataAndProgressArriveInOrderBeforeTheCompletion) {
  std::string image(300'000, '\0');
  // Fills the image with a pattern that repeats every 251 bytes: 0, 31, 62 and so on, with byte 9
  // being 279 - 251 = 28. Since 251 is prime, blocks of the usual power-of-two sizes never line up
  // with it, so a lost, doubled or swapped block changes the comparison.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 % 251);
  server_.on("GET", "/full.jpg", CannedResponse{.body = image, .contentType = "image/jpeg"});

  std::vector<std::string> events;
  std::string streamed;
  plat::URLSessionTaskProgress lastProgress;
  Outcome outcome;
  auto task = session_.dataTask(server_.url("/full.jpg"), recordInto(outcome));
  // The handlers are set before resume(), so that no early event can pass them by.
  task->setResponseHandler([&](const URLResponse& response) {
    events.push_back("response " + std::to_string(response.expectedContentLength));
  });
  task->setDataHandler([&](const std::vector<std::uint8_t>& block) {
    // Folds a run of blocks into one event, because how many blocks the body arrives in is not
    // fixed. A response reported late or twice would still add an entry and break the expected
    // list.
    if (events.empty() || events.back() != "data") events.push_back("data");
    streamed.append(block.begin(), block.end());
  });
  task->setProgressHandler([&](const plat::URLSessionTaskProgress& progress) { lastProgress = progress; });
  task->resume();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.calls > 0; }, kPatience));

  EXPECT_EQ(events, (std::vector<std::string>{"response 300000", "data"}));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 300,000 bytes.
  EXPECT_TRUE(streamed == image);
  EXPECT_TRUE(outcome.body == image);
  EXPECT_EQ(lastProgress.bytesReceived, 300'000);
  EXPECT_EQ(lastProgress.bytesExpectedToReceive, 300'000);
  EXPECT_EQ(task->progress().bytesReceived, 300'000);
}

TEST_F(URLSessionTest, CompletionRunsOnTheQueueTheCallerNames) {
  server_.on("GET", "/thumb", CannedResponse{.body = "thumb"});
  // The main loop is not turned in this test. The semaphore blocks the calling thread, so a
  // completion sent to the main queue by mistake would never run and the wait would time out.
  DispatchQueue queue("PIXABAY_BACKGROUND");
  plat::Semaphore done;
  // Atomic because it is written on the queue and read by the test's thread.
  std::atomic<bool> onQueue{false};
  auto task = session_.dataTask(
      server_.url("/thumb"),
      [&](const std::vector<std::uint8_t>&, const std::optional<URLResponse>&,
          const std::optional<URLError>&) {
        onQueue = queue.isCurrent();
        done.signal();
      },
      queue);
  task->resume();
  ASSERT_TRUE(done.wait(kPatience));
  EXPECT_TRUE(onQueue);
}

TEST_F(URLSessionTest, SessionSettingsApplyAndSynchronousLoadsWorkOnBackgroundQueues) {
  server_.on("GET", "/setting", CannedResponse{.body = R"({"automaskTool":"2"})"});
  server_.on("GET", "/slow", CannedResponse{.delaySeconds = 20.0});
  // Neither request below sets a timeout or the extra header, so both have to come from this
  // configuration.
  URLSession session(plat::URLSessionConfiguration{.timeoutIntervalForRequest = 0.2,
                                                   .httpAdditionalHeaders = {{"X-App", "vorandel"}}});
  URLSession::Result setting;
  URLSession::Result slow;
  // Each load blocks until its result is there, and sync() returns after both, so the results can
  // be read without further waiting. The quick load goes first, which makes it request 0 in the
  // server's list.
  DispatchQueue::global().sync([&] {
    setting = session.loadSynchronously(URLRequest(server_.url("/setting")));
    slow = session.loadSynchronously(URLRequest(server_.url("/slow")));
  });
  EXPECT_FALSE(setting.error);
  EXPECT_EQ(std::string(setting.data.begin(), setting.data.end()), R"({"automaskTool":"2"})");
  ASSERT_TRUE(slow.error);
  EXPECT_EQ(slow.error->code, URLErrorCode::TimedOut);
  ASSERT_FALSE(server_.requests().empty());
  EXPECT_EQ(server_.requests()[0].header("X-App"), "vorandel");
}

// Answers longer than the limit fail with their own error as soon as they
// declare or deliver more, and the bytes are not handed on; a request's own
// limit wins over the session's.
TEST_F(URLSessionTest, AnswersLongerThanTheLimitFailWithoutTheirBytes) {
  const std::string kilobyte(1024, 'k');
  server_.on("GET", "/exact", CannedResponse{.body = kilobyte});
  // Sends one byte but announces 1 GiB, so the refusal has to come from the declared length alone.
  server_.on("GET", "/announced", CannedResponse{.body = "x", .announcedLength = 1 << 30});
  // Chunked, so no length is declared and the limit can only be noticed by counting. The body is
  // 1025 bytes, one over the session's 1024.
  server_.on("GET", "/unannounced",
             CannedResponse{.body = kilobyte + "!", .blockBytes = 100, .chunked = true});
  URLSession limited(plat::URLSessionConfiguration{.maximumResponseBytes = 1024});
  struct Case {
    const char* path;
    std::uint64_t requestLimit;
    bool accepted;
  };
  // A request limit of 0 leaves the session's 1024 in force; 2048 replaces it and lets the 1025
  // bytes through.
  for (const Case& c : {Case{"/exact", 0, true}, Case{"/announced", 0, false}, Case{"/unannounced", 0, false},
                        Case{"/unannounced", 2048, true}}) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.requestLimit);
    URLRequest request(server_.url(c.path));
    request.maximumResponseBytes = c.requestLimit;
    std::uint64_t handed = 0;
    Outcome outcome;
    auto task = limited.dataTask(std::move(request), recordInto(outcome));
    task->setDataHandler([&](const std::vector<std::uint8_t>& block) { handed += block.size(); });
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.calls > 0; }, kPatience));
    if (c.accepted) {
      EXPECT_FALSE(outcome.error);
      // Only the first 1024 bytes are compared, because the accepted chunked body has a "!" after
      // them.
      EXPECT_EQ(outcome.body.substr(0, 1024), kilobyte);
    } else {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, URLErrorCode::DataLengthExceedsMaximum);
      EXPECT_TRUE(outcome.body.empty());
      // Blocks that arrived before the limit was passed may have been handed on already, but none
      // beyond it.
      EXPECT_LE(handed, 1024u);
    }
  }
}

}  // namespace
