#pragma once

// Hands out the layer IDs of a session from named counters ("layerID" is the
// one in use) and keeps them in the session folder as the property list
// "IDManager", so that IDs stay unique across reloads. IDs start at 0 in
// every session and only grow.
//
// One instance per process, reached through getIDManager(). The counters
// are guarded by a lock, so any thread may ask; the file calls are made on
// the main thread when a session is opened, a layer created or a document
// started.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class KPIDManager {
 public:
  static constexpr const char* kFileName = "IDManager";
  static constexpr const char* kLayerIDKey = "layerID";

  // Made, and its counters loaded, on first request.
  static KPIDManager& getIDManager();

  KPIDManager(const KPIDManager&) = delete;
  KPIDManager& operator=(const KPIDManager&) = delete;

  // The stored value for `key` (0 when there is none); the counter moves on
  // by one. Nothing is written: callers serialize when the ID must last. At
  // the top of the int32 range the counter stops there (logged).
  int32_t getNextIDForKey(std::string_view key);
  // Makes sure the next ID handed out for `key` is above `highest` (IDs read
  // back from a session); true when the counter had to move.
  bool raiseCounterAbove(std::string_view key, int32_t highest);

  // raiseCounterAbove for layer IDs read back from a session, logged with
  // where they were named when the counter had to move; the counters are
  // then written.
  void raiseLayerIDCounterAbove(int32_t highest, std::string_view namedBy);

  // Writes the counters atomically to "IDManager" in the current session
  // folder; false (plus a log line) when that fails.
  bool serialize();
  // The same file in another folder given explicitly (a project being packed).
  bool serializeToFolder(const std::filesystem::path& folder);
  // Replaces the counters by those of the file; a missing file gives none.
  // An unreadable file, or an entry that is no integer in 0..INT32_MAX, is
  // logged and left out. False when the file exists but cannot be used.
  bool deserialize();
  // Deletes the file and forgets every counter.
  void reset();

 private:
  KPIDManager();
  bool writeCountersTo(const std::filesystem::path& path);

  std::mutex mutex_;
  std::map<std::string, int64_t, std::less<>> mLastIDs;
};
