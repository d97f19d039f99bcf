/*
 * Keeps a dictionary of app values, stored as a property list, together with a removal type chosen
 * by an online setting. Construction loads the stored file and then starts the fetch, which runs
 * on a global queue and publishes its answer through a shared wrapper. The dictionary and the
 * environment are guarded by one mutex. Changes to the dictionary stay in memory until serialize()
 * is called.
 */
#include "core/KPAppInfo.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/KPOnlineSetting.h"
#include "core/oZCommon.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"

namespace fs = std::filesystem;

namespace {

// A setting that does not answer within this is taken as unreachable.
constexpr double kFetchTimeoutSeconds = 30.0;

// Holds the environment given before the shared object exists; `used` turns true once that object
// has taken its environment, after which a stored one would no longer be read.
struct SharedSetup {
  std::mutex mutex;
  std::optional<KPAppInfo::Environment> environment;
  bool used = false;
};

SharedSetup& sharedSetup() {
  static SharedSetup setup;
  return setup;
}

}  // namespace

KPAppInfo::Environment KPAppInfo::defaultEnvironment() {
  KPAppInfo::Environment environment;
  if (const char* url = std::getenv(KPAppInfo::kOnlineSettingURLVariable)) environment.onlineSettingURL = url;
  return environment;
}

namespace {

// The service the remote setting names; None, with the reason logged, when
// it cannot be had.
KPBGRemovalType fetchRemovalType(const std::string& url) {
  // Blocks the calling thread until the answer or the timeout, which is why reloadInfoOnline()
  // calls this from a queue.
  const auto result =
      plat::URLSession::shared().loadSynchronously(plat::URLRequest(url, kFetchTimeoutSeconds));
  std::string error;
  if (result.error) {
    error = result.error->localizedDescription();
  } else if (!result.response || result.response->statusCode < 200 || result.response->statusCode >= 300) {
    // A missing response is reported as status 0; only 200 to 299 go on to decoding.
    error = "the server answered with status " +
            std::to_string(result.response ? result.response->statusCode : 0);
  } else if (const auto setting = KPOnlineSetting::decode(result.data, error)) {
    return setting->removalType();
  }
  plat::logWarning("Error = {}", error);
  return KPBGRemovalType::None;
}

}  // namespace

KPAppInfo& KPAppInfo::info() {
  static KPAppInfo shared([] {
    SharedSetup& setup = sharedSetup();
    std::lock_guard lock(setup.mutex);
    setup.used = true;
    return setup.environment.value_or(defaultEnvironment());
  }());
  return shared;
}

// Before the first info() call the environment is only stored, so the shared object starts with it
// and fetches once. Later calls switch the living object over, which fetches again.
void KPAppInfo::configureShared(Environment environment) {
  SharedSetup& setup = sharedSetup();
  {
    std::lock_guard lock(setup.mutex);
    if (!setup.used) {
      setup.environment = std::move(environment);
      return;
    }
  }
  info().useEnvironment(std::move(environment));
}

KPAppInfo::KPAppInfo(Environment environment) : environment_(std::move(environment)) {
  deserialize();
  reloadInfoOnline();
}

// Only the online setting is loaded again. The dictionary in memory stays as it is, and the next
// serialize() writes it to the new environment's path.
void KPAppInfo::useEnvironment(Environment environment) {
  {
    std::lock_guard lock(mutex_);
    environment_ = std::move(environment);
  }
  reloadInfoOnline();
}

fs::path KPAppInfo::filePath() const {
  std::optional<fs::path> file;
  {
    std::lock_guard lock(mutex_);
    file = environment_.file;
  }
  return file ? *file : oZCommon::getLibraryPathForFileForSession(kAppInfoFileName, false);
}

void KPAppInfo::deserialize() {
  const fs::path path = filePath();
  // A first start has no file yet: nothing to report.
  if (!plat::FileUtils::exists(path)) return;
  auto stored = plat::PropertyList::read(path);
  std::lock_guard lock(mutex_);
  // Set before the check, so an unreadable file still leaves a real dictionary, which
  // setStringFor() needs for its entries.
  dictionary_ = plat::Value::dictionary();
  if (!stored || !stored->isDictionary()) {
    plat::logWarning("The app info in {} is not a readable dictionary; starting from an empty one",
                     path.string());
    return;
  }
  dictionary_ = std::move(*stored);
}

bool KPAppInfo::serialize() const {
  // filePath() locks mutex_ itself, so it has to run before the lock below.
  const fs::path path = filePath();
  std::lock_guard lock(mutex_);
  if (plat::PropertyList::write(dictionary_, path)) return true;
  plat::logError("The app info could not be written to {}", path.string());
  return false;
}

std::optional<std::string> KPAppInfo::stringFor(const char* key) const {
  std::lock_guard lock(mutex_);
  const plat::Value* value = dictionary_.find(key);
  // A value of another type counts as absent.
  if (!value || !value->isString()) return std::nullopt;
  return value->asString();
}

// nullopt removes the key, so a later stringFor() gives nullopt as well.
void KPAppInfo::setStringFor(const char* key, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  auto* entries = dictionary_.getDictionary();
  if (value)
    entries->set(key, std::move(*value));
  else
    entries->erase(key);
}

void KPAppInfo::reloadInfoOnline() {
  std::function<bool()> isKovaVersion;
  std::string url;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the callback runs without the lock and may itself call methods that take
    // it.
    isKovaVersion = environment_.isKovaVersion;
    url = environment_.onlineSettingURL;
  }
  if (!isKovaVersion || !isKovaVersion() || url.empty()) {
    bgRemoveType_->set(KPBGRemovalType::None);
    return;
  }
  // The job captures the choice and the address but not `this`, so it needs no lock of this
  // object. Until it ends, readers see the previous choice; a failed fetch then replaces that with
  // None.
  plat::DispatchQueue::global().async(
      [choice = bgRemoveType_, url = std::move(url)] { choice->set(fetchRemovalType(url)); });
}
