#pragma once

// The sessions: one project per subfolder of the data folder, named by an
// upper-case UUID. A subfolder is a session when its name does not begin
// with "." and it holds a regular file "historyFile" (whoever made it). The
// store lists them oldest first (history file's modification time, then the
// folder's), knows the current session and the last one made current
// ("sessionsInfo" in the data folder root), and deletes the sessions that
// were never marked (an empty file "mark") at creation and at every switch.
//
// Making a session current hands its name to oZCommon, so every session file
// of the program lands in its folder. The store itself only looks at
// "historyFile", "mark" and "projectSnapshot.png".
//
// Threads: getSession() may be called from any thread. Everything else is
// unsynchronised: changes run on the main thread, and callers must not
// change the list while another thread reads it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/graphics/Image.h"

class KPSession {
 public:
  static constexpr const char* kSessionsInfoFileName = "sessionsInfo";
  static constexpr const char* kLastSessionKey = "lastSession";
  static constexpr const char* kMarkFileName = "mark";
  static constexpr const char* kSnapshotFileName = "projectSnapshot.png";
  static constexpr const char* kHistoryFileName = "historyFile";

  // The store of the program's data folder, made on first request and read
  // again from the new folder when the data folder moved (tests, tools).
  static KPSession& getSession();

  // A store over `dataFolder`: finishes or removes what crashed pruning and
  // duplicating left behind, lists it, deletes unmarked sessions and reads
  // "sessionsInfo". No session is current afterwards.
  explicit KPSession(std::filesystem::path dataFolder);

  KPSession(const KPSession&) = delete;
  KPSession& operator=(const KPSession&) = delete;

  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  // The folder of a session name; nothing for a name that is not one plain,
  // visible folder name (empty, ".", "..", a slash), so no name can reach
  // the data folder itself or outside it.
  std::optional<std::filesystem::path> folderForSession(const std::string& name) const;
  // Whether `folder` is a session folder by the rule above.
  static bool isSessionFolder(const std::filesystem::path& folder);

  int32_t numberOfSessions() const { return numberOfSessions_; }
  std::optional<std::string> getSessionAtIndex(int32_t index) const;
  // -1 when the name is not listed.
  int32_t getSessionIndex(const std::string& name) const;
  std::optional<std::string> getCurrentSession() const { return currentSessionID_; }
  std::optional<std::string> lastActiveSession() const { return lastSession_; }

  // A new UUID name made current, its folder made. It is listed only once
  // its history file exists. "" when the folder cannot be made (its error in
  // `failure` when given); then nothing changes.
  std::string createNewSession(std::error_code* failure = nullptr);
  // A copy of a listed session (its mark included) under a new name, put
  // just before the source in the list; nothing when the source is not
  // listed or the copy failed (then no trace of the copy is left).
  std::optional<std::string> createDuplicate(const std::string& source);
  // Nothing for an index at or beyond the count; a negative one unsets.
  // Otherwise: made current, list refreshed, unmarked sessions other than
  // the new current one deleted, "sessionsInfo" written.
  void setCurrentSession(int32_t index);
  void unsetSession();
  // Deletes the folders (errors ignored), then refreshes. The current
  // session stays current even when deleted.
  void deleteSessions(const std::vector<std::string>& names);

  void refreshSessionsOrder();
  // Lists the sessions of `folder`; an unreadable folder leaves the list.
  void retriveSessionsInFolder(const std::filesystem::path& folder);

  // Creates the empty "mark" when the session's folder exists.
  void markSession(const std::string& name);
  void markCurrentSession();
  bool isSessionMarked(const std::string& name) const;
  // Deletes every listed session without "mark" except the current one.
  void pruneUnmarkedSessions();

  // "projectSnapshot.png" of the session (JPEG or PNG bytes); nothing when
  // missing or unreadable.
  std::optional<plat::graphics::Image> snapshotForSession(const std::string& name) const;
  // The same for a session folder, for readers off the main thread that
  // must not hold on to the store.
  static std::optional<plat::graphics::Image> snapshotInFolder(const std::filesystem::path& folder);

  // Writes {"lastSession": current} atomically, or removes the file when no
  // session is current.
  void serialize() const;
  // lastSession from the file, kept only when it names a listed session.
  void deserialize();

 private:
  void setSessions(std::vector<std::string> names);
  // Lists `dataFolder` as the constructor does, forgetting the old one.
  void open(std::filesystem::path dataFolder);

  std::filesystem::path dataFolder_;
  int32_t numberOfSessions_ = 0;
  std::vector<std::string> mSessionIds;
  std::optional<std::string> currentSessionID_;
  std::optional<std::string> lastSession_;
};
