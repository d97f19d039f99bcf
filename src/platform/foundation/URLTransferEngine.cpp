/*
 * Runs every transfer on one thread around a curl multi handle. Callers only append a task to one
 * of two mutex-guarded lists and wake the thread. Each round of its loop takes both lists, lets
 * curl move bytes, collects finished transfers, expires idle ones and sleeps until the next
 * deadline or wake-up. The curl callbacks run on that same thread inside curl_multi_perform(), so
 * a Transfer needs no lock. While the loop runs, a transfer leaves the map only through finish(),
 * which also completes its task.
 */
#include "platform/foundation/URLTransferEngine.h"

#include "platform/foundation/BuildInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSessionTask.h"
#include "platform/foundation/WorkerPool.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr long kMaxRedirects = 16;
constexpr double kDefaultTimeout = 60.0;
// Longest sleep of the transfer thread when no time-out is near.
constexpr double kLongestPollSeconds = 1.0;

// The steady clock keeps idle time-outs right when the wall clock is set forward or back.
double steadySeconds() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Everything the engine keeps for one running task.
struct Transfer {
  std::shared_ptr<URLSessionTask> task;
  std::unique_ptr<CURL, EasyDeleter> easy;
  // curl keeps the pointer and does not copy the list, so it has to live as long as the transfer
  // runs.
  std::unique_ptr<curl_slist, HeaderListDeleter> headerList;
  std::vector<std::uint8_t> data;
  HTTPHeaderFields headers;
  std::optional<URLResponse> response;
  URLSessionTaskProgress progress;
  double idleTimeout = 60.0;
  // In steadySeconds() time; the header, body and progress callbacks move it forward, and
  // expireIdle() and pollMilliseconds() measure from it.
  double lastActivity = 0.0;
  std::uint64_t maximumBytes = 0;  // 0: any
  // Set by onBody() when it stops the transfer, so that collectFinished() can tell this from other
  // write errors.
  bool tooLarge = false;
};

// The backward search stops at `begin`, so blank text gives an empty string. " text/html\r\n"
// becomes "text/html", which also drops the line end curl passes with each header.
std::string trimmed(std::string_view text) {
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), isSpace).base();
  return std::string(begin, end);
}

bool hasWebScheme(const std::string& url) {
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// Groups curl's codes into the session's own. Secure-connection and unknown failures also carry
// curl's text, since their code alone says little about the cause.
URLError errorFor(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return URLError::make(URLErrorCode::BadURL);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return URLError::make(URLErrorCode::CannotFindHost);
    case CURLE_COULDNT_CONNECT:
      return URLError::make(URLErrorCode::CannotConnectToHost);
    case CURLE_OPERATION_TIMEDOUT:
      return URLError::make(URLErrorCode::TimedOut);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return URLError::make(URLErrorCode::NetworkConnectionLost);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return URLError::make(URLErrorCode::SecureConnectionFailed, curl_easy_strerror(code));
    default:
      return URLError::make(URLErrorCode::Unknown, curl_easy_strerror(code));
  }
}

// Reads what curl knows at this moment, so it belongs after the final headers. The address is the
// one reached after redirects, and a length of -1 means the server declared none.
URLResponse makeResponse(Transfer& transfer) {
  URLResponse response;
  long status = 0;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  response.statusCode = static_cast<int>(status);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  response.url = effectiveUrl ? effectiveUrl : transfer.task->originalRequest().url;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  response.expectedContentLength = length;
  response.headers = transfer.headers;
  return response;
}

// Called for each body block and again from finish(). The stored response makes every call after
// the first a no-op, so the response is queued ahead of the data and the completion.
void reportResponseOnce(Transfer& transfer) {
  if (transfer.response) return;
  transfer.response = makeResponse(transfer);
  transfer.task->reportResponse(*transfer.response);
}

std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(bytes, size * count);
  transfer.lastActivity = steadySeconds();
  if (line.starts_with("HTTP/")) {
    transfer.headers.clear();  // a new answer: an interim one or a redirect came before
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  // Any other count would make curl abort the transfer.
  return size * count;
}

std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  transfer.lastActivity = steadySeconds();
  reportResponseOnce(transfer);
  // Counts what really arrives, so it also holds when no length was declared. With a limit of 100
  // and 90 bytes held, a block of 20 is refused whole, because 110 is over the limit.
  if (transfer.maximumBytes > 0 && transfer.data.size() + length > transfer.maximumBytes) {
    transfer.tooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
  transfer.data.insert(transfer.data.end(), begin, begin + length);
  // The block is copied only when the task wants it. The full body is still gathered above for the
  // completion.
  if (transfer.task->wantsData()) transfer.task->reportData(std::vector<std::uint8_t>(begin, begin + length));
  return length;
}

// curl also calls this when nothing has moved, so only a change in the numbers counts as activity.
// Uploaded bytes count too, which keeps a long upload from expiring while no answer has come. curl
// gives 0 for an unknown download size; it is passed on as -1.
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
               curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  URLSessionTaskProgress progress{downloaded, downloadTotal > 0 ? downloadTotal : -1, uploaded, uploadTotal};
  if (progress != transfer.progress) {
    transfer.progress = progress;
    transfer.lastActivity = steadySeconds();
    transfer.task->reportProgress(progress);
  }
  // A non-zero result would abort the transfer.
  return 0;
}

void setMethodAndBody(CURL* easy, const URLRequest& request) {
  std::string method = request.httpMethod.empty() ? "GET" : request.httpMethod;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Without NOBODY curl would wait for a body that a HEAD answer never has. Returning here also
  // means that a body set on the request is not sent.
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    return;
  }
  // A GET that does have a body goes on to the POST set-up below and gets its method name back
  // from CUSTOMREQUEST.
  if (method == "GET" && request.httpBody.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return;
  }
  // The body is copied, so the request may go away while the transfer runs.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
  // An empty body may have no storage to point to, so a valid pointer is passed along with the
  // size of 0.
  const void* body = request.httpBody.empty() ? static_cast<const void*>("") : request.httpBody.data();
  // The size has to be set before this call: curl copies that many bytes here, and without it
  // would stop at the first zero byte of a binary body.
  curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body);
  // This changes only the method word, so a PUT is sent by curl's POST machinery under the name
  // PUT.
  if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

// The caller owns the list and must keep it until the transfer is over.
curl_slist* makeHeaderList(const URLRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // curl reads "Name:" with nothing after it as an order to drop that header. "Name;" is its
    // form for sending one with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // curl would otherwise hold large bodies back for a "100 Continue".
  if (!request.valueForHTTPHeaderField("Expect")) list = curl_slist_append(list, "Expect:");
  return list;
}

// Gives the handle its options before it joins the multi handle. False means that curl did not
// take the address, and add() then completes the task with BadURL.
bool configure(Transfer& transfer) {
  CURL* easy = transfer.easy.get();
  const URLRequest& request = transfer.task->originalRequest();
  if (curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) != CURLE_OK) return false;
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects need their own limit, or an answer could lead the transfer to another scheme that
  // hasWebScheme() would have refused.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps curl from using signals for its time-outs, which do not work well in a program with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  static const std::string userAgent = "vorandel/" + std::string(BuildInfo::version());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
  // Connecting gets the same allowance as idling, in milliseconds: 60.0 seconds becomes 60000.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.idleTimeout * 1000.0));
  transfer.maximumBytes = request.maximumResponseBytes;
  if (transfer.maximumBytes > 0)
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maximumBytes));
  transfer.headerList.reset(makeHeaderList(request));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
  setMethodAndBody(easy, request);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  // curl keeps this raw address for its callbacks, so the Transfer must not move. add() makes it
  // on the heap, and only the owning pointer moves into the map.
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  // curl leaves the progress callback uncalled unless this is 0.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  return true;
}

}  // namespace

// Shared by the engine and its thread. The mutex guards the two lists and `stopping`; `multi` is
// set before the thread starts and cleaned up after it has ended. Other threads use `multi` only
// for curl_multi_wakeup(), which curl allows from any thread.
struct URLTransferEngine::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<URLSessionTask>> toStart;
  std::vector<std::shared_ptr<URLSessionTask>> toCancel;
  bool stopping = false;
  CURLM* multi = nullptr;
  // Touched by the transfer thread only.
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;

  void run();
  void add(std::shared_ptr<URLSessionTask> task);
  void finish(CURL* easy, std::vector<std::uint8_t> data, std::optional<URLError> error);
  void cancel(const std::shared_ptr<URLSessionTask>& task);
  void collectFinished();
  void expireIdle();
  int pollMilliseconds() const;
};

URLTransferEngine& URLTransferEngine::shared() {
  static URLTransferEngine engine;
  return engine;
}

URLTransferEngine::URLTransferEngine() : state_(std::make_shared<State>()) {
  // Completions go to queues; made first, those outlive this engine at exit.
  RunLoop::main();
  WorkerPool::shared();
  // Has to come before any other curl call.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  state_->multi = curl_multi_init();
  // Started last, because run() uses `multi` at once. The lambda holds its own reference to the
  // state.
  thread_ = std::thread([state = state_] { state->run(); });
}

// The order matters: set the flag, wake the thread so that it sees it, join, and only then free
// the multi handle, which run() uses to the end.
URLTransferEngine::~URLTransferEngine() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  curl_multi_wakeup(state_->multi);
  thread_.join();
  curl_multi_cleanup(state_->multi);
}

// The task is only queued here; the transfer thread does the rest. A wake-up sent while that
// thread is not polling makes its next poll return at once, so a task queued just before the sleep
// does not wait it out.
void URLTransferEngine::start(std::shared_ptr<URLSessionTask> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->toStart.push_back(std::move(task));
  }
  curl_multi_wakeup(state_->multi);
}

void URLTransferEngine::cancel(std::shared_ptr<URLSessionTask> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->toCancel.push_back(std::move(task));
  }
  curl_multi_wakeup(state_->multi);
}

void URLTransferEngine::State::run() {
  for (;;) {
    std::vector<std::shared_ptr<URLSessionTask>> starting;
    std::vector<std::shared_ptr<URLSessionTask>> cancelling;
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      // Swapping keeps the lock short: it is not held while curl works or tasks complete, so
      // start() and cancel() need not wait for either.
      starting.swap(toStart);
      cancelling.swap(toCancel);
    }
    // Starts go before cancels, so a task resumed and cancelled within one round is already in the
    // map when cancel() looks for it.
    for (auto& task : starting) add(std::move(task));
    for (auto& task : cancelling) cancel(task);
    int running = 0;
    curl_multi_perform(multi, &running);
    // Runs before expireIdle(), so a transfer that has just ended reports its own result and not a
    // time-out.
    collectFinished();
    expireIdle();
    curl_multi_poll(multi, nullptr, 0, pollMilliseconds(), nullptr);
  }
  // A handle must leave the multi handle before it is cleaned up, which clear() does by destroying
  // each Transfer.
  for (auto& [easy, transfer] : transfers) curl_multi_remove_handle(multi, easy);
  transfers.clear();
}

// Every failure here completes the task at once and leaves the map untouched, so only transfers
// that curl has accepted are in it.
void URLTransferEngine::State::add(std::shared_ptr<URLSessionTask> task) {
  if (!hasWebScheme(task->originalRequest().url)) {
    logWarning("URLSession: refusing \"{}\": only http and https addresses are fetched",
               task->originalRequest().url);
    task->complete({}, std::nullopt, URLError::make(URLErrorCode::BadURL));
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->task = std::move(task);
  transfer->easy.reset(curl_easy_init());
  double timeout = transfer->task->originalRequest().timeoutInterval;
  transfer->idleTimeout = timeout > 0 ? timeout : kDefaultTimeout;
  // Left at 0.0, this would make the transfer look idle since the clock's start, and expireIdle()
  // could end it before its first byte.
  transfer->lastActivity = steadySeconds();
  if (!transfer->easy || !configure(*transfer)) {
    transfer->task->complete({}, std::nullopt, URLError::make(URLErrorCode::BadURL));
    return;
  }
  CURL* easy = transfer->easy.get();
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    transfer->task->complete({}, std::nullopt,
                             URLError::make(URLErrorCode::Unknown, "cannot start the transfer"));
    return;
  }
  transfers.emplace(easy, std::move(transfer));
}

// Takes `error` as the mark of failure and then drops the data. The transfer is out of both the
// map and the multi handle before its handle is freed on return; a handle that is not in the map
// is ignored.
void URLTransferEngine::State::finish(CURL* easy, std::vector<std::uint8_t> data,
                                      std::optional<URLError> error) {
  auto found = transfers.find(easy);
  if (found == transfers.end()) return;
  auto transfer = std::move(found->second);
  transfers.erase(found);
  curl_multi_remove_handle(multi, easy);
  // An answer without a body, such as one to HEAD, never reached onBody(), so its response is
  // reported here, ahead of the completion.
  if (!error) reportResponseOnce(*transfer);
  transfer->task->complete(error ? std::vector<std::uint8_t>{} : std::move(data), transfer->response,
                           std::move(error));
}

void URLTransferEngine::State::cancel(const std::shared_ptr<URLSessionTask>& task) {
  auto found = std::find_if(transfers.begin(), transfers.end(),
                            [&](const auto& entry) { return entry.second->task == task; });
  if (found == transfers.end()) {
    // Finished before the cancel arrived, or never started: complete() is a
    // no-op for the first and reports the cancel for the second.
    task->complete({}, std::nullopt, URLError::make(URLErrorCode::Cancelled));
    return;
  }
  // The key is passed by value, so it stays good when finish() erases the entry.
  finish(found->first, {}, URLError::make(URLErrorCode::Cancelled));
}

void URLTransferEngine::State::collectFinished() {
  int remaining = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Both fields are copied out first, because curl may discard the message once finish() removes
    // the handle.
    CURL* easy = message->easy_handle;
    CURLcode code = message->data.result;
    auto found = transfers.find(easy);
    if (found == transfers.end()) continue;
    if (code == CURLE_OK) {
      finish(easy, std::move(found->second->data), std::nullopt);
    } else if (code == CURLE_FILESIZE_EXCEEDED || found->second->tooLarge) {
      // Reached in two ways: curl itself found the file too large, or onBody() refused a block.
      // The second comes as a write error, which errorFor() would turn into Unknown.
      finish(easy, {}, URLError::make(URLErrorCode::DataLengthExceedsMaximum));
    } else {
      finish(easy, {}, errorFor(code));
    }
  }
}

// Limits silence, not total time: with a 60 second limit, a slow download may go on for an hour as
// long as something moves within each minute.
void URLTransferEngine::State::expireIdle() {
  double now = steadySeconds();
  // Collected first, because finish() erases from the map that the loop walks.
  std::vector<CURL*> expired;
  for (const auto& [easy, transfer] : transfers) {
    if (now - transfer->lastActivity > transfer->idleTimeout) expired.push_back(easy);
  }
  for (CURL* easy : expired) finish(easy, {}, URLError::make(URLErrorCode::TimedOut));
}

// Sleeps until the nearest idle deadline, or one second at most. With activity at 100.0, a limit
// of 60 and the time at 159.75, the wait is 0.25 s, giving 251 ms. The extra millisecond makes up
// for the truncation and keeps an overdue deadline from giving a zero wait.
int URLTransferEngine::State::pollMilliseconds() const {
  double wait = kLongestPollSeconds;
  double now = steadySeconds();
  for (const auto& [easy, transfer] : transfers) {
    wait = std::min(wait, transfer->lastActivity + transfer->idleTimeout - now);
  }
  return static_cast<int>(std::clamp(wait, 0.0, kLongestPollSeconds) * 1000.0) + 1;
}

}  // namespace plat
