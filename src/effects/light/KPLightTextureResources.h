#pragma once

// Where the light textures come from, and the states of fetching the
// "light_textures" pack: not yet known (the request is asked whether the
// pack is present) -> available; or -> network error (tried again once a
// pack texture is asked for and the network is back); or -> downloading
// (the cover shows "Loading..." and the progress once a pack texture is
// asked for) -> available or load error (the alert "Error Occurred"; pack
// textures then stay blank for the owner's life).
//
// The request's handlers hold the object only weakly, so it may go away
// while a check or download is under way. Flags are set on the request's
// queue and read on the rendering thread; user-facing messages go through
// the main queue.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plat::media {
class ResourceRequest;
}

class KPLightTextureResources : public std::enable_shared_from_this<KPLightTextureResources> {
 public:
  static constexpr const char* kResourceTag = "light_textures";
  static constexpr const char* kBuiltInFolder = "lights";
  static constexpr int kBuiltInCount = 5;
  static constexpr const char* kLoadingMessage = "Loading...";
  static constexpr const char* kOfflineMessage = "Internet not available";
  static constexpr const char* kErrorTitle = "Error Occurred";
  static constexpr double kRetryDelay = 0.1;

  // Asks at once whether the pack is present.
  static std::shared_ptr<KPLightTextureResources> create();
  ~KPLightTextureResources();
  KPLightTextureResources(const KPLightTextureResources&) = delete;
  KPLightTextureResources& operator=(const KPLightTextureResources&) = delete;

  void checkResourceNeedsDownload();
  void initResourceDownload();

  // The file of texture `name` (index from 0): built-in ones always, pack
  // ones once the pack is available.
  std::optional<std::filesystem::path> pathForTexture(const std::string& name, int index) const;
  // A pack texture was asked for before the pack is here: says so on screen
  // as the state requires and remembers to load again.
  void textureNotYetHere();

  bool resourcesAvailable() const { return resourcesAvailable_.load(); }
  bool resourcesLoadError() const { return resourcesLoadError_.load(); }
  bool resourcesLoadNetworkError() const { return resourcesLoadNetworkError_.load(); }
  bool showProgress() const { return showProgress_.load(); }
  bool checkPending() const { return checkPending_.load(); }
  // The progress text the cover shows for a fraction: percent, "%2.2f".
  static std::string progressMessage(double fraction);
  // The last progress text put on the cover; empty before.
  std::string lastProgressMessage() const;
  // Answers and clears the "load again" mark.
  bool takeHadToDownloadTexture() { return hadToDownloadTexture_.exchange(false); }

 private:
  KPLightTextureResources() = default;
  static void displayError(const std::string& description);
  void coverWithLoading();
  void uncoverAndRender();

  std::shared_ptr<plat::media::ResourceRequest> resourceRequest_;
  std::atomic<bool> resourcesAvailable_ = false;
  std::atomic<bool> hadToDownloadTexture_ = false;
  std::atomic<bool> resourcesLoadError_ = false;
  std::atomic<bool> resourcesLoadNetworkError_ = false;
  std::atomic<bool> showProgress_ = false;
  std::atomic<bool> checkPending_ = false;
  mutable std::mutex messageMutex_;
  std::string lastProgressMessage_;
};
