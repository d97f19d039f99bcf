#pragma once

// Facts about the installation kept in "appInfo" (a property list in the
// data folder root): the versions for which the what's-new sheet was last
// shown and the segmentation model last loaded. Also the remote
// background-removal service in use, which the Kova edition fetches from a
// remote JSON setting and which is not kept across launches.
//
// The address of the remote setting is configuration: none unless given
// (by the environment variable below or by the start-up code), and without
// one the choice is None. The setters change memory only; callers
// serialize() after setting. Every member may be used from any thread (the
// model loader records its version from a background queue).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/Atomic.h"
#include "core/KPBGRemovalType.h"
#include "platform/foundation/Value.h"

class KPAppInfo {
 public:
  static constexpr const char* kAppInfoFileName = "appInfo";
  static constexpr const char* kLastVersionWhatsNewShown = "lastVersionWhatsNewShown";
  static constexpr const char* kLastVersionDISModelLoaded = "lastVersionDISModelLoaded";
  static constexpr const char* kOnlineSettingURLVariable = "VORANDEL_ONLINE_SETTING_URL";

  struct Environment {
    // Where "appInfo" lives; none: the data folder root, looked up at each use.
    std::optional<std::filesystem::path> file;
    // The running edition; none answers "not Kova", which never goes online.
    std::function<bool()> isKovaVersion;
    // The remote setting's address; empty means none.
    std::string onlineSettingURL;
  };

  // The shared instance, made on first use from the shared environment.
  static KPAppInfo& info();
  // The environment of the shared instance. Before its first use it is
  // kept for it; after, the shared instance takes it through
  // useEnvironment, so each new editor state brings its own edition and
  // address. By default the address comes from the environment
  // variable kOnlineSettingURLVariable.
  static void configureShared(Environment environment);
  // The environment used when none was configured: no edition check, the
  // address from kOnlineSettingURLVariable.
  static Environment defaultEnvironment();

  // Loads "appInfo", then reloadInfoOnline().
  explicit KPAppInfo(Environment environment);
  KPAppInfo(const KPAppInfo&) = delete;
  KPAppInfo& operator=(const KPAppInfo&) = delete;

  // Takes a new environment and reloads the remote setting; the versions
  // read from "appInfo" stay as they are in memory.
  void useEnvironment(Environment environment);

  std::optional<std::string> lastVersionWhatsNewShown() const { return stringFor(kLastVersionWhatsNewShown); }
  // Nothing removes the key.
  void setLastVersionWhatsNewShown(std::optional<std::string> version) {
    setStringFor(kLastVersionWhatsNewShown, std::move(version));
  }
  std::optional<std::string> lastVersionDISModelLoaded() const {
    return stringFor(kLastVersionDISModelLoaded);
  }
  void setLastVersionDISModelLoaded(std::optional<std::string> version) {
    setStringFor(kLastVersionDISModelLoaded, std::move(version));
  }

  KPBGRemovalType bgRemoveType() const { return bgRemoveType_->get(); }
  void setBgRemoveType(KPBGRemovalType type) { bgRemoveType_->set(type); }

  // Writes "appInfo" atomically; false (and a log line) on failure, with
  // the previous file left whole.
  bool serialize() const;
  // Outside the Kova edition sets None at once. In it, fetches the remote
  // setting on a global queue and returns at once; the choice changes when
  // the fetch ends (None on any failure).
  void reloadInfoOnline();

 private:
  std::filesystem::path filePath() const;
  void deserialize();
  std::optional<std::string> stringFor(const char* key) const;
  void setStringFor(const char* key, std::optional<std::string> value);

  mutable std::mutex mutex_;  // guards environment_, dictionary_ and the file
  Environment environment_;
  plat::Value dictionary_ = plat::Value::dictionary();
  // Shared with fetches still running when the instance goes.
  std::shared_ptr<Atomic<KPBGRemovalType>> bgRemoveType_ =
      std::make_shared<Atomic<KPBGRemovalType>>(KPBGRemovalType::None);
};
