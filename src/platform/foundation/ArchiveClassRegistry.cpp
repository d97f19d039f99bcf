/*
 * Keeps one process-wide map from class name to decode function, with every read and write of it
 * under one mutex.
 */
#include "platform/foundation/ArchiveClassRegistry.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets decoderFor search with a string_view without building a string.
  std::map<std::string, ArchiveClassRegistry::DecodeFunction, std::less<>> decoders;
};

// Built on first use, so a class may register during static initialisation in whatever order the
// files start.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void ArchiveClassRegistry::registerClass(std::string className, DecodeFunction decode) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.decoders[std::move(className)] = std::move(decode);
}

ArchiveClassRegistry::DecodeFunction ArchiveClassRegistry::decoderFor(std::string_view className) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.decoders.find(className);
  // Hands out a copy, so the caller runs it after the lock is released.
  return it == r.decoders.end() ? DecodeFunction{} : it->second;
}

}  // namespace plat
