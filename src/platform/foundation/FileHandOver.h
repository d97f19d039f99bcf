#pragma once

// Files handed from a later start of the program to the one that holds the
// data folder, as a desktop hands a document to a running application.
//
// What it promises: the holder listens on a Unix socket in the data folder,
// readable and writable by its owner only, and answers only connections from
// processes of its own user. A message is at most kMaxMessageBytes of paths,
// each ended by a NUL; only absolute paths of existing regular files are
// passed on, at most kMaxFiles of them, on the main run loop. A message that
// is too long, malformed or slow to arrive is refused whole. The sender hears
// whether its files were taken.
//
// What it leaves to callers: holding the data folder (DataFolderLock) while
// listening, and opening the files it is handed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace plat {

class FileHandOver {
 public:
  static constexpr const char* kSocketName = ".openFiles.socket";
  static constexpr size_t kMaxMessageBytes = 64 * 1024;
  static constexpr size_t kMaxFiles = 64;
  using Receiver = std::function<void(std::vector<std::filesystem::path>)>;

  // Listens in `folder` until destroyed; `receive` runs on the main run loop.
  // Null (logged) when the socket cannot be made.
  static std::unique_ptr<FileHandOver> listen(const std::filesystem::path& folder, Receiver receive);

  // Hands `files` (made absolute) to the holder listening in `folder`,
  // waiting up to `patience` for it to start listening. True once it took at
  // least one of them.
  static bool send(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files,
                   std::chrono::milliseconds patience = std::chrono::seconds(3));

  // The files of a message that may be opened; empty for a refused message.
  static std::vector<std::filesystem::path> acceptedFiles(std::string_view message);

  FileHandOver(const FileHandOver&) = delete;
  FileHandOver& operator=(const FileHandOver&) = delete;
  ~FileHandOver();

  struct Listener;

 private:
  explicit FileHandOver(std::unique_ptr<Listener> listener);

  std::unique_ptr<Listener> listener_;
};

}  // namespace plat
