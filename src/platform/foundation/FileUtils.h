#pragma once

// File and folder helpers over std::filesystem. None throws: failures answer
// false / nullopt / empty and log a line. Symbolic links are never followed
// when walking folders (a link is listed, not entered), so a link cannot make
// a size or a removal reach outside the folder asked for.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace plat {

class FileUtils {
 public:
  static constexpr std::uintmax_t kDefaultMaxReadBytes = 1024u << 20;

  enum class Depth { Shallow, Recursive };
  using Filter = std::function<bool(const std::filesystem::directory_entry&)>;

  static bool exists(const std::filesystem::path& path) noexcept;
  static bool isDirectory(const std::filesystem::path& path) noexcept;
  static bool isRegularFile(const std::filesystem::path& path) noexcept;

  // Whole file; nothing when missing, unreadable or larger than maxBytes.
  static std::optional<std::vector<std::uint8_t>> readFile(
      const std::filesystem::path& path, std::uintmax_t maxBytes = kDefaultMaxReadBytes) noexcept;
  static std::optional<std::string> readText(const std::filesystem::path& path,
                                             std::uintmax_t maxBytes = kDefaultMaxReadBytes) noexcept;

  // True when the folder exists afterwards.
  static bool createDirectories(const std::filesystem::path& path) noexcept;
  // A file or a whole folder. True when nothing is left at the path (also
  // when nothing was there).
  static bool remove(const std::filesystem::path& path) noexcept;
  // A file or a folder with everything in it; refuses to replace an existing
  // destination.
  static bool copy(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;
  // One regular file into a new file (with the source's permission bits);
  // refuses an existing destination. On failure nothing is left at `to` and
  // `error` holds the system's cause: a full disk is "No space left on
  // device", where std::filesystem::copy_file reports an input/output error.
  static bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) noexcept;
  // Every byte from one open file to the other, from where each stands; the
  // system's cause of a failure (none when all was copied).
  static std::error_code copyContents(int fromDescriptor, int toDescriptor) noexcept;
  // Rename, or copy and remove when the two lie on different file systems;
  // refuses to replace an existing destination.
  static bool move(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

  static std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path) noexcept;
  // Bytes of every regular file below the folder (0 when it is missing).
  static std::uintmax_t folderSize(const std::filesystem::path& folder) noexcept;

  static std::optional<Date> modificationDate(const std::filesystem::path& path) noexcept;
  // The birth time where the file system keeps one, else the modification date.
  static std::optional<Date> creationDate(const std::filesystem::path& path) noexcept;
  static bool setModificationDate(const std::filesystem::path& path, Date date) noexcept;

  // Entries of a folder, sorted by path; with a filter, only those it accepts
  // (a folder rejected by the filter is still walked when recursive).
  static std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path& folder,
                                                                Depth depth = Depth::Shallow,
                                                                const Filter& filter = {}) noexcept;
};

}  // namespace plat
