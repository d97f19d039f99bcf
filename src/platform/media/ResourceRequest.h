#pragma once

// On-demand resource packs. A tag names a pack folder, found either among
// the program's resources (<resources>/packs/<tag>) or among the packs
// downloaded earlier (<Library>/ResourcePacks/<tag>). Asking "if available"
// answers whether every tag's folder is present and never downloads.
//
// A missing pack is downloaded only by beginAccessingResources, from the pack
// server that configuration names (setPackServerURL, else the environment
// variable kPackServerVariable): "<server>/<tag>.zip", fetched with progress
// and unpacked with the zip layer's checks for hostile archives. With no
// server configured, a server error, a bad archive or no connection, the
// completion carries a description of what failed; nothing is installed and
// nothing pretends success.
//
// Tags are plain names (letters, digits, '_' and '-'): they become folder
// names and URL paths.
//
// Threads: the handlers run on the request's own serial queue, never on the
// caller's; progress is reported there before the completion.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace plat {
class URLSessionTask;
}

namespace plat::media {

class ResourceRequest : public std::enable_shared_from_this<ResourceRequest> {
 public:
  static constexpr const char* kPackServerVariable = "VORANDEL_RESOURCE_PACK_URL";
  static constexpr const char* kPackFolder = "packs";
  static constexpr const char* kDownloadedPackFolder = "ResourcePacks";

  using AvailabilityHandler = std::function<void(bool available)>;
  // Empty on success, else what went wrong, for the user.
  using CompletionHandler = std::function<void(const std::optional<std::string>& errorDescription)>;
  using ProgressHandler = std::function<void(double fractionCompleted)>;

  static std::shared_ptr<ResourceRequest> create(std::set<std::string> tags);
  ~ResourceRequest();
  ResourceRequest(const ResourceRequest&) = delete;
  ResourceRequest& operator=(const ResourceRequest&) = delete;

  const std::set<std::string>& tags() const { return tags_; }

  // Begins access and answers true when every pack is present; false otherwise.
  void conditionallyBeginAccessingResources(AvailabilityHandler handler);
  // Downloads the missing packs, then begins access.
  void beginAccessingResources(CompletionHandler completion);
  void endAccessingResources();
  bool isAccessing() const;

  // Set before beginAccessingResources.
  void setProgressHandler(ProgressHandler handler);
  double fractionCompleted() const;

  // "name.type" in one of the request's packs, while access lasts.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

  static bool isValidTag(std::string_view tag);
  // The folder holding the tag's pack, when one is present.
  static std::optional<std::filesystem::path> installedPackFolder(const std::string& tag);
  static std::filesystem::path downloadedPackFolder(const std::string& tag);
  // Where shipped packs are looked for; nullopt goes back to
  // <resources>/packs. Tests point it at an empty folder to act out a
  // program installed without its packs.
  static void setShippedPackRoot(std::optional<std::filesystem::path> root);
  // nullopt goes back to the environment.
  static void setPackServerURL(std::optional<std::string> url);
  // Empty when none is configured.
  static std::string packServerURL();

 private:
  explicit ResourceRequest(std::set<std::string> tags);
  bool allInstalled() const;
  void downloadNext(std::shared_ptr<CompletionHandler> completion, std::size_t done, std::size_t count);
  void finish(const std::shared_ptr<CompletionHandler>& completion, const std::optional<std::string>& error);
  std::optional<std::string> install(const std::string& tag, const std::vector<std::uint8_t>& archive) const;
  void reportProgress(double fraction);

  const std::set<std::string> tags_;
  DispatchQueue queue_;
  mutable std::mutex mutex_;
  bool accessing_ = false;
  double fraction_ = 0;
  ProgressHandler progressHandler_;
  std::shared_ptr<URLSessionTask> task_;
};

}  // namespace plat::media
