#pragma once

// A folder whose files are only a step on the way to something else (a
// package being zipped from them, say) and are deleted afterwards. While a
// ScratchFolder names it, atomic writes anywhere inside it skip the flushes
// to disk, as AtomicFile::Durability::CrashSafe does: each file is still
// whole or absent, and a power cut loses only the work in progress, which
// is made again. Safe from any thread; the same folder may be named more
// than once.

#include <filesystem>

namespace plat {

class ScratchFolder {
 public:
  explicit ScratchFolder(std::filesystem::path folder);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Whether the path lies inside a folder named by a living ScratchFolder
  // (compared by path components, after lexical normalisation).
  static bool contains(const std::filesystem::path& path);

 private:
  std::filesystem::path folder_;
};

}  // namespace plat
