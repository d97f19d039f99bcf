/*
 * Finds resource packs on disk by tag and downloads the missing ones, one after another, as zip
 * files. beginAccessingResources() counts what is missing, then downloadNext() fetches the first
 * pack not installed and is called again after each install until none is left or one fails;
 * finish() ends both cases. Access must have been granted by a successful request before
 * pathForResource() gives a path. mutex_ guards the request's access flag, progress, handler and
 * current task, while a separate process-wide mutex guards the server and pack root settings.
 */
#include "platform/media/ResourceRequest.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/ZipArchive.h"

namespace plat::media {

namespace fs = std::filesystem;

namespace {

std::mutex& configurationMutex() {
  static std::mutex mutex;
  return mutex;
}

// No value means that none was set, and packServerURL() falls back to the environment variable.
std::optional<std::string>& configuredServer() {
  static std::optional<std::string> server;
  return server;
}

std::optional<fs::path>& shippedRoot() {
  static std::optional<fs::path> root;
  return root;
}

// Strips all trailing slashes, since downloadNext() adds its own before the tag. A URL of nothing
// but slashes ends up empty, which counts as no server.
std::string trimmedServer(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// The request has to be owned by a shared_ptr, because the methods that queue work call
// shared_from_this().
std::shared_ptr<ResourceRequest> ResourceRequest::create(std::set<std::string> tags) {
  return std::shared_ptr<ResourceRequest>(new ResourceRequest(std::move(tags)));
}

ResourceRequest::ResourceRequest(std::set<std::string> tags)
    : tags_(std::move(tags)), queue_("ResourceRequest") {}

ResourceRequest::~ResourceRequest() {
  if (task_) task_->cancel();
}

// Accepts 1 to 64 ASCII letters, digits, underscores and hyphens. With no dot or slash allowed, a
// tag stays a single folder name and a single part of the download URL.
bool ResourceRequest::isValidTag(std::string_view tag) {
  return !tag.empty() && tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

fs::path ResourceRequest::downloadedPackFolder(const std::string& tag) {
  return Paths::libraryDirectory() / kDownloadedPackFolder / tag;
}

std::optional<fs::path> ResourceRequest::installedPackFolder(const std::string& tag) {
  // A malformed tag counts as not installed, so it reaches downloadNext(), which ends the request
  // with a message naming it.
  if (!isValidTag(tag)) return std::nullopt;
  std::error_code error;
  std::optional<fs::path> root;
  {
    // The lock covers only the copy of the setting; the disk is looked at without it.
    std::lock_guard lock(configurationMutex());
    root = shippedRoot();
  }
  if (!root)
    if (const auto resources = Bundle::resourceDirectory(); !resources.empty())
      root = resources / kPackFolder;
  // A shipped pack wins over a downloaded one of the same tag. The error_code form answers false
  // for a path that is missing or cannot be read, instead of throwing.
  if (root && fs::is_directory(*root / tag, error)) return *root / tag;
  const auto downloaded = downloadedPackFolder(tag);
  if (fs::is_directory(downloaded, error)) return downloaded;
  return std::nullopt;
}

void ResourceRequest::setShippedPackRoot(std::optional<fs::path> root) {
  std::lock_guard lock(configurationMutex());
  shippedRoot() = std::move(root);
}

void ResourceRequest::setPackServerURL(std::optional<std::string> url) {
  std::lock_guard lock(configurationMutex());
  configuredServer() = std::move(url);
}

std::string ResourceRequest::packServerURL() {
  {
    std::lock_guard lock(configurationMutex());
    // A configured value wins over the environment variable, even when it is empty.
    if (configuredServer()) return trimmedServer(*configuredServer());
  }
  const char* value = std::getenv(kPackServerVariable);
  return trimmedServer(value ? value : "");
}

bool ResourceRequest::allInstalled() const {
  // A request without tags counts as installed.
  return std::all_of(tags_.begin(), tags_.end(),
                     [](const std::string& tag) { return installedPackFolder(tag).has_value(); });
}

void ResourceRequest::conditionallyBeginAccessingResources(AvailabilityHandler handler) {
  queue_.async([self = shared_from_this(), handler = std::move(handler)] {
    const bool available = self->allInstalled();
    // Nothing is downloaded here; the answer reflects what is on disk now. The flag is set before
    // the handler runs, so the handler can already call pathForResource().
    if (available) {
      std::lock_guard lock(self->mutex_);
      self->accessing_ = true;
    }
    if (handler) handler(available);
  });
}

void ResourceRequest::beginAccessingResources(CompletionHandler completion) {
  // One shared completion is passed along the whole chain of downloads, so that whichever step
  // ends it can call it.
  auto shared = std::make_shared<CompletionHandler>(std::move(completion));
  queue_.async([self = shared_from_this(), shared] {
    std::size_t missing = 0;
    // The number missing at the start stays the divisor for progress throughout the run.
    for (const auto& tag : self->tags_) missing += self->installedPackFolder(tag) ? 0 : 1;
    self->downloadNext(shared, 0, missing);
  });
}

void ResourceRequest::downloadNext(std::shared_ptr<CompletionHandler> completion, std::size_t done,
                                   std::size_t count) {
  // The disk is searched afresh each time, so a pack installed by the previous step drops out. The
  // set is sorted, so the packs are fetched in the order of their tags.
  const auto next = std::find_if(tags_.begin(), tags_.end(), [](const std::string& tag) {
    return !installedPackFolder(tag).has_value();
  });
  if (next == tags_.end()) return finish(completion, std::nullopt);
  const std::string tag = *next;
  if (!isValidTag(tag)) return finish(completion, "\"" + tag + "\" is not a resource pack name.");
  const std::string server = packServerURL();
  if (server.empty())
    return finish(completion,
                  "The resource pack \"" + tag +
                      "\" is not installed and no pack server is configured to download it from.");
  auto task = URLSession::shared().dataTask(
      server + "/" + tag + ".zip",
      [self = shared_from_this(), completion, tag, done, count](const std::vector<std::uint8_t>& data,
                                                                const std::optional<URLResponse>& response,
                                                                const std::optional<URLError>& error) {
        if (error) return self->finish(completion, error->localizedDescription());
        if (!response || response->statusCode != 200)
          return self->finish(completion, "The pack server answered status " +
                                              std::to_string(response ? response->statusCode : 0) +
                                              " for the resource pack \"" + tag + "\".");
        // Installing has to come before the next downloadNext(), which would otherwise find the
        // same tag missing again. A failure ends the run, but packs installed earlier stay on
        // disk.
        if (auto problem = self->install(tag, data)) return self->finish(completion, problem);
        // The divisor is at least 1, because count is 0 if a pack vanished after the count was
        // taken.
        self->reportProgress(double(done + 1) / double(std::max<std::size_t>(count, 1)));
        self->downloadNext(completion, done + 1, count);
      },
      queue_);
  task->setProgressHandler([self = shared_from_this(), done, count](const URLSessionTaskProgress& progress) {
    // Without a known total size there is no fraction to report.
    if (progress.bytesExpectedToReceive <= 0) return;
    const double part = double(progress.bytesReceived) / double(progress.bytesExpectedToReceive);
    // Each pack has an equal share, whatever its size. With one of four packs done and 50 of 100
    // bytes received, this is (1 + 0.5) / 4 = 0.375. The cap at 1.0 keeps a pack from running into
    // the next one's share.
    self->reportProgress((double(done) + std::min(part, 1.0)) / double(std::max<std::size_t>(count, 1)));
  });
  {
    std::lock_guard lock(mutex_);
    task_ = task;
  }
  // Started only after task_ is stored; otherwise a quick finish() could clear task_ first and the
  // ended task would then be put back.
  task->resume();
}

std::optional<std::string> ResourceRequest::install(const std::string& tag,
                                                    const std::vector<std::uint8_t>& archive) const {
  // The random name keeps requests that install at the same time from writing to one file.
  const fs::path zip = Paths::temporaryDirectory() / ("pack-" + UUID::random().uuidString() + ".zip");
  {
    std::ofstream out(zip, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    if (!out) return "The resource pack \"" + tag + "\" could not be stored: the disk refused the write.";
  }
  const auto result = ZipArchive::extract(zip, downloadedPackFolder(tag));
  std::error_code ignored;
  // The archive is deleted whether or not it could be extracted, and a failure to delete it does
  // not fail the install.
  fs::remove(zip, ignored);
  if (!result) {
    logError("Resource pack \"{}\" from the pack server was refused: {}", tag, result.error);
    return "The resource pack \"" + tag + "\" that arrived is damaged: " + result.error;
  }
  return std::nullopt;
}

void ResourceRequest::reportProgress(double fraction) {
  ProgressHandler handler;
  {
    std::lock_guard lock(mutex_);
    fraction_ = fraction;
    // The handler is copied under the lock and called after its release, so it can itself call
    // fractionCompleted() or setProgressHandler().
    handler = progressHandler_;
  }
  if (handler) handler(fraction);
}

void ResourceRequest::finish(const std::shared_ptr<CompletionHandler>& completion,
                             const std::optional<std::string>& error) {
  {
    std::lock_guard lock(mutex_);
    // The task's handlers hold this request while the request holds the task; clearing task_
    // breaks that ring.
    task_.reset();
    // Set before the completion is called, so that the completion can look up resources straight
    // away.
    if (!error) accessing_ = true;
  }
  if (error) logWarning("Resource request for {} packs failed: {}", tags_.size(), *error);
  if (*completion) (*completion)(error);
}

void ResourceRequest::endAccessingResources() {
  std::lock_guard lock(mutex_);
  // Access is a flag and not a count: one call ends it however many requests began it. The packs
  // stay on disk.
  accessing_ = false;
}

bool ResourceRequest::isAccessing() const {
  std::lock_guard lock(mutex_);
  return accessing_;
}

void ResourceRequest::setProgressHandler(ProgressHandler handler) {
  std::lock_guard lock(mutex_);
  progressHandler_ = std::move(handler);
}

double ResourceRequest::fractionCompleted() const {
  std::lock_guard lock(mutex_);
  return fraction_;
}

std::optional<fs::path> ResourceRequest::pathForResource(std::string_view name, std::string_view type) const {
  if (!isAccessing()) return std::nullopt;
  // An empty type adds no dot: "map" with "json" gives "map.json", and with no type just "map".
  const std::string file = std::string(name) + (type.empty() ? "" : "." + std::string(type));
  // Names with a slash or two dots in a row are refused, which keeps the lookup directly inside
  // the pack folder; "a..b" is refused too.
  if (file.find('/') != std::string::npos || file.find("..") != std::string::npos) return std::nullopt;
  std::error_code error;
  // When several packs hold a file of this name, the first tag in sorted order wins.
  for (const auto& tag : tags_) {
    const auto folder = installedPackFolder(tag);
    if (folder && fs::is_regular_file(*folder / file, error)) return *folder / file;
  }
  return std::nullopt;
}

}  // namespace plat::media
