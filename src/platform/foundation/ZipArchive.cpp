/*
 * Packs a folder into a zip archive and unpacks one into a folder through libzip, reporting
 * problems as a failed Result with a message. Unpacking first plans: names, types and declared
 * sizes are checked against the limits before anything is written. The planned entries are then
 * inflated into a staging folder beside the target, with the real sizes counted on the way, and
 * moved into place at the end. Helpers answer an empty string for success and a problem text
 * otherwise. Cleanup hangs on destructors, so an early return removes the staging folder and the
 * parent folders made for it.
 */
#include "platform/foundation/ZipArchive.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace plat {

namespace {

// Discarding drops pending changes without writing them, so leaving createFromFolder early does
// not produce a half-filled archive.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// An archive with no entries: only the end-of-central-directory record.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Logs the message as well as returning it, so callers need not log a failure again.
ZipArchive::Result failure(std::string message) {
  logWarning("Zip: {}", message);
  return ZipArchive::Result{false, std::move(message)};
}

std::string zipError(zip_t* archive) {
  return archive ? zip_strerror(archive) : "unknown error";
}

// Removes the staging folder unless its contents were handed over.
class StagingFolder {
 public:
  // The folder sits beside the target so that entries can later be renamed into place instead of
  // copied. mkdtemp overwrites the X's in the string's own buffer, which is why pattern must be
  // writable. If it fails, path_ stays empty and the user of this class has to check for that.
  explicit StagingFolder(const fs::path& target) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".staging-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // When the whole folder was renamed away, the path no longer exists and remove_all finds nothing
  // to do. The error_code overload keeps a failed removal from being thrown out of a destructor.
  ~StagingFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Creates the missing folders above the target and removes them again unless
// the extraction succeeded, so a refused archive leaves no empty folders.
class ParentFolders {
 public:
  // Climbs from the folder to the first existing ancestor, remembering the last missing one. If
  // only /a exists and the folder is /a/b/c, highestCreated_ ends as /a/b, and removing that takes
  // c along. The root is its own parent, so the inner check ends the climb there. A failure to
  // create the folders is not reported here; it shows when the staging folder cannot be made.
  explicit ParentFolders(const fs::path& folder) {
    std::error_code error;
    for (fs::path probe = folder; !probe.empty() && !fs::exists(probe, error); probe = probe.parent_path()) {
      highestCreated_ = probe;
      if (probe == probe.parent_path()) break;
    }
    fs::create_directories(folder, error);
  }
  ~ParentFolders() {
    std::error_code error;
    if (!kept_ && !highestCreated_.empty()) fs::remove_all(highestCreated_, error);
  }
  ParentFolders(const ParentFolders&) = delete;
  ParentFolders& operator=(const ParentFolders&) = delete;
  void keep() { kept_ = true; }

 private:
  // Stays empty when the folder already existed, and then the destructor removes nothing.
  fs::path highestCreated_;
  bool kept_ = false;
};

// One entry that passed planning. The index leads back to it in the archive, and declaredSize is
// the exact number of bytes that extractFile demands.
struct PlannedEntry {
  zip_uint64_t index = 0;
  fs::path relativePath;
  bool isFolder = false;
  std::uint64_t declaredSize = 0;
};

// Answers why a name is refused, or an empty string. The name must be relative and use forward
// slashes.
std::string checkName(const std::string& name) {
  if (name.empty()) return "an entry has no name";
  if (name.front() == '/') return "absolute entry name \"" + name + "\"";
  if (name.find('\\') != std::string::npos) return "entry name with a backslash \"" + name + "\"";
  if (name.find('\0') != std::string::npos) return "entry name with a NUL";
  if (name.size() > 1 && name[1] == ':') return "entry name with a drive \"" + name + "\"";
  // Whole components are compared, so "a..b" passes, while "a/../b" is refused even though it
  // would normalise to a path inside the folder.
  for (const fs::path& component : fs::path(name)) {
    if (component == "..") return "entry name with \"..\" \"" + name + "\"";
  }
  return {};
}

// Unix file type from the external attributes; 0 when the archive was made
// elsewhere and says nothing about it.
mode_t unixFileType(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return 0;
  if (system != ZIP_OPSYS_UNIX) return 0;
  // The upper 16 bits hold the Unix mode, and the mask drops its permission bits. Attributes of
  // 0xA1FF0000 give mode 0120777 in octal, which masks to 0120000, a symbolic link.
  return static_cast<mode_t>(attributes >> 16) & S_IFMT;
}

// Fills the plan in archive order and stops at the first problem. After a non-empty answer the
// plan may be partly filled and must not be used.
std::string planEntries(zip_t* archive, const ZipArchive::Limits& limits, std::vector<PlannedEntry>& plan) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return "cannot count the entries";
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) return "too many entries";
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive, i, 0, &info) != 0 || info.name == nullptr) return "unreadable entry";
    std::string name = info.name;
    if (std::string problem = checkName(name); !problem.empty()) return problem;
    mode_t type = unixFileType(archive, i);
    // back() is valid here because checkName has already refused an empty name.
    bool isFolder = name.back() == '/';
    // An unknown type of 0 passes, and the entry then counts as a file unless its name ends in a
    // slash.
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
      return "entry \"" + name + "\" is a link or special file";
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE)
      return "entry \"" + name + "\" is encrypted";
    // The limits are checked on declared sizes before unpacking, so an entry without one cannot be
    // judged.
    if (!(info.valid & ZIP_STAT_SIZE)) return "entry \"" + name + "\" has no size";
    fs::path relative = fs::path(name).lexically_normal();
    // An entry such as "./" normalises to "." and means the target itself, which needs no step of
    // its own.
    if (relative.empty() || relative == ".") continue;
    plan.push_back(PlannedEntry{i, relative, isFolder || type == S_IFDIR, info.size});
  }
  return {};
}

// write may take fewer bytes than asked: if 40000 of 65536 are taken, the next round offers the
// remaining 25536. An interrupted call is retried, and a result of 0 counts as failure so that the
// loop cannot spin without progress.
bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Inflates one entry into a new file. The total runs on across entries, so the caller must pass
// the same variable for the whole archive. A file left incomplete by an error goes with the
// staging folder.
std::string extractFile(zip_t* archive, const PlannedEntry& entry, const fs::path& destination,
                        const ZipArchive::Limits& limits, std::uint64_t& total) {
  std::error_code error;
  // An archive may list "a/b.txt" without an entry for "a", so the parent folder cannot be taken
  // for granted.
  fs::create_directories(destination.parent_path(), error);
  if (error) return "cannot create folder for \"" + entry.relativePath.string() + "\"";
  ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
  if (!file) return "cannot open entry \"" + entry.relativePath.string() + "\": " + zipError(archive);
  // O_EXCL: a second entry of the same name is an error, not an overwrite;
  // O_NOFOLLOW: nothing in the staging folder may lead elsewhere.
  int fd = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create \"" + entry.relativePath.string() + "\": " + std::strerror(errno);
  // Closes the descriptor on every way out of the function. It points at fd itself, so fd must not
  // be reassigned below.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });
  std::vector<char> buffer(1 << 16);
  std::uint64_t written = 0;
  while (true) {
    zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return "entry \"" + entry.relativePath.string() + "\" is corrupt";
    if (n == 0) break;
    written += static_cast<std::uint64_t>(n);
    total += static_cast<std::uint64_t>(n);
    // The declared sizes passed the limits; inflating past them is refused
    // before the bytes reach the disk.
    if (written > entry.declaredSize)
      return "entry \"" + entry.relativePath.string() + "\" is larger than its header says";
    if (written > limits.maxEntryBytes) return "entry \"" + entry.relativePath.string() + "\" is too large";
    if (total > limits.maxTotalBytes) return "the archive is too large";
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) return "cannot write";
  }
  // Growing past the declared size was refused in the loop, so this catches an entry that ended
  // early.
  if (written != entry.declaredSize)
    return "entry \"" + entry.relativePath.string() + "\" is not the size its header says";
  return {};
}

// One finished replacement, with what restoreTarget needs to undo it.
struct ReplacedEntry {
  fs::path destination;
  fs::path setAside;  // empty when nothing stood at the destination
};

// Puts the target back as it was: the new entries go, the old ones return.
void restoreTarget(const std::vector<ReplacedEntry>& replaced) {
  std::error_code error;
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    // The new entry has to go first, because a rename cannot put a file over a folder, or a folder
    // over one that has contents.
    fs::remove_all(it->destination, error);
    if (!it->setAside.empty()) fs::rename(it->setAside, it->destination, error);
    if (error) logError("Zip: cannot restore {}: {}", it->destination.string(), error.message());
  }
}

// Moves the staged entries into the target, replacing same-named ones, all or
// nothing: the old entries are moved aside first and only deleted (with the
// set-aside folder) once every new entry is in place.
std::string moveIntoTarget(const fs::path& staging, const fs::path& target) {
  std::error_code error;
  // symlink_status looks at the link itself, so even a dangling link counts as something standing
  // there. With nothing there, the whole staging folder becomes the target in a single rename.
  if (!fs::exists(fs::symlink_status(target, error))) {
    fs::rename(staging, target, error);
    return error ? "cannot move into " + target.string() + ": " + error.message() : std::string{};
  }
  // A link to a folder is refused too, since its own status is that of a link.
  if (!fs::is_directory(fs::symlink_status(target, error))) return target.string() + " is not a folder";
  // The paths are collected before any move, so the folder is not being changed while it is
  // listed.
  std::vector<fs::path> staged;
  for (const fs::directory_entry& entry : fs::directory_iterator(staging, error))
    staged.push_back(entry.path());
  if (error) return "cannot list the staging folder";
  StagingFolder setAside(target);
  if (setAside.path().empty()) return "cannot create a folder beside " + target.string();
  std::vector<ReplacedEntry> replaced;
  for (const fs::path& entry : staged) {
    ReplacedEntry move{target / entry.filename(), {}};
    if (fs::exists(fs::symlink_status(move.destination, error))) {
      move.setAside = setAside.path() / entry.filename();
      fs::rename(move.destination, move.setAside, error);
    }
    if (!error) fs::rename(entry, move.destination, error);
    if (error) {
      // The text is built first because the calls below reuse error and would overwrite it.
      const std::string message = "cannot move into " + target.string() + ": " + error.message();
      // The failing entry is not yet in the replaced list, so restoreTarget would miss it. If its
      // old version was already set aside and the destination is vacant, it goes back here.
      if (!move.setAside.empty() && !fs::exists(fs::symlink_status(move.destination, error)))
        fs::rename(move.setAside, move.destination, error);
      restoreTarget(replaced);
      return message;
    }
    replaced.push_back(std::move(move));
  }
  return {};
}

// Bytes available on the disk that holds `target` or its nearest existing
// folder; none when the disk cannot tell.
std::optional<std::uint64_t> freeBytesFor(const fs::path& target) {
  std::error_code error;
  fs::path probe = target;
  // The target often does not exist yet, and space needs an existing path, so the search climbs
  // until it finds one or reaches the root.
  while (!probe.empty() && !fs::exists(probe, error) && probe != probe.parent_path())
    probe = probe.parent_path();
  const fs::space_info space = fs::space(probe, error);
  if (error) {
    logWarning("Zip: the free space of {} is unknown: {}", probe.string(), error.message());
    return std::nullopt;
  }
  return space.available;
}

std::string problemWithPlannedSizes(const fs::path& zipPath, const fs::path& target,
                                    const std::vector<PlannedEntry>& plan, const ZipArchive::Limits& limits) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(plan.size());
  for (const PlannedEntry& entry : plan) sizes.push_back(entry.declaredSize);
  std::error_code error;
  const std::uint64_t archiveBytes = fs::file_size(zipPath, error);
  if (error) return "cannot read its size";
  // Unknown free space becomes the largest number, so a disk that cannot tell does not block the
  // extraction.
  const std::uint64_t freeBytes = freeBytesFor(target).value_or(std::numeric_limits<std::uint64_t>::max());
  return ZipArchive::problemWithDeclaredSizes(sizes, archiveBytes, freeBytes, limits);
}

// The order matters: planning and size checks come before the first change on disk. Parents are
// created before the staging folder, which lives inside them, and are destroyed after it, so on
// failure the staging folder is gone before the empty parents are removed.
ZipArchive::Result extractChecked(const fs::path& zipPath, const fs::path& target,
                                  const ZipArchive::Limits& limits) {
  int openError = 0;
  ZipHandle archive(zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (!archive)
    return failure("cannot open " + zipPath.string() + " (error " + std::to_string(openError) + ")");
  std::vector<PlannedEntry> plan;
  std::string refusal = planEntries(archive.get(), limits, plan);
  if (refusal.empty()) refusal = problemWithPlannedSizes(zipPath, target, plan, limits);
  if (!refusal.empty()) return failure("refused " + zipPath.string() + ": " + refusal);
  std::error_code error;
  ParentFolders parents(target.parent_path());
  StagingFolder staging(target);
  if (staging.path().empty()) return failure("cannot create a staging folder beside " + target.string());
  std::uint64_t total = 0;
  for (const PlannedEntry& entry : plan) {
    fs::path destination = staging.path() / entry.relativePath;
    if (entry.isFolder) {
      fs::create_directories(destination, error);
      if (error) return failure("cannot create folder \"" + entry.relativePath.string() + "\"");
      continue;
    }
    if (std::string problem = extractFile(archive.get(), entry, destination, limits, total); !problem.empty())
      return failure("refused " + zipPath.string() + ": " + problem);
  }
  if (std::string problem = moveIntoTarget(staging.path(), target); !problem.empty()) return failure(problem);
  // Reached only once everything is in place; each earlier return leaves the parents to be
  // removed.
  parents.keep();
  return ZipArchive::Result{true, {}};
}

}  // namespace

// Entries are only registered during the walk. libzip reads the files and writes the archive in
// zip_close, so the source files must stay in place until then.
ZipArchive::Result ZipArchive::createFromFolder(const fs::path& folder, const fs::path& zipPath,
                                                Compression compression) {
  try {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return failure(folder.string() + " is not a folder");
    int openError = 0;
    ZipHandle archive(zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive) return failure("cannot create " + zipPath.string());
    fs::recursive_directory_iterator it(folder, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      const fs::directory_entry& entry = *it;
      std::string name = entry.path().lexically_relative(folder).generic_string();
      // This test has to come before is_directory and is_regular_file, which follow links and
      // would take a link for what it points to.
      if (entry.is_symlink()) continue;
      if (entry.is_directory()) {
        if (zip_dir_add(archive.get(), name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
          return failure("cannot add folder " + name + ": " + zipError(archive.get()));
        continue;
      }
      if (!entry.is_regular_file()) continue;
      zip_source_t* source = zip_source_file(archive.get(), entry.path().c_str(), 0, -1);
      if (source == nullptr) return failure("cannot read " + entry.path().string());
      const zip_int64_t index =
          zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      // Ownership of the source passes to the archive only when the add succeeds; after a failure
      // it must be freed here.
      if (index < 0) {
        zip_source_free(source);
        return failure("cannot add " + name + ": " + zipError(archive.get()));
      }
      if (compression == Compression::Store &&
          zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
        return failure("cannot store " + name + ": " + zipError(archive.get()));
    }
    // A listing error ends the loop just as the last entry does, so it is checked before anything
    // is written.
    if (error) return failure("cannot list " + folder.string() + ": " + error.message());
    // libzip deletes an archive left without entries (and the file at zipPath
    // with it) yet reports success, so the empty archive is written here.
    if (zip_get_num_entries(archive.get(), 0) == 0) {
      if (!AtomicFile::write(zipPath, std::string_view(kEmptyArchive, sizeof kEmptyArchive)))
        return failure("cannot write " + zipPath.string());
      return Result{true, {}};
    }
    if (zip_close(archive.get()) != 0)
      return failure("cannot write " + zipPath.string() + ": " + zipError(archive.get()));
    archive.release();  // zip_close freed it
    return Result{true, {}};
  } catch (const std::exception& exception) {
    return failure(std::string("cannot create the archive: ") + exception.what());
  }
}

std::string ZipArchive::problemWithDeclaredSizes(std::span<const std::uint64_t> entryBytes,
                                                 std::uint64_t archiveBytes, std::uint64_t freeBytes,
                                                 const Limits& limits) {
  // Works on numbers alone and touches neither archive nor disk. Each size is checked before it is
  // added, and the sum after each addition, so the loop stops at the first excess.
  std::uint64_t total = 0;
  for (const std::uint64_t bytes : entryBytes) {
    if (bytes > limits.maxEntryBytes) return "an entry declares " + std::to_string(bytes) + " bytes";
    total += bytes;
    if (total > limits.maxTotalBytes) return "the archive is too large";
  }
  // Small totals are exempt from the ratio. Dividing avoids the overflow a multiplication could
  // bring, but rounds down: with a ratio of 100, a 10-byte archive may declare 1099 bytes and is
  // refused from 1100. The ratio must not be zero.
  if (total > limits.expansionFloorBytes && total / limits.maxExpansionRatio > archiveBytes)
    return "its " + std::to_string(archiveBytes) + " bytes declare " + std::to_string(total);
  // The first test protects the unsigned subtraction from wrapping. With 100 bytes free and 30 to
  // keep, a total of 70 passes and 71 is refused.
  if (freeBytes < limits.freeBytesToKeep || total > freeBytes - limits.freeBytesToKeep)
    return "unpacking " + std::to_string(total) + " bytes would leave the disk without room";
  return {};
}

ZipArchive::Result ZipArchive::extract(const fs::path& zipPath, const fs::path& targetFolder,
                                       const Limits& limits) {
  try {
    if (targetFolder.empty()) return failure("no target folder");
    // The path is made absolute so that it has a parent for the staging folder. Normalising
    // "/a/b/" keeps the final slash, which leaves the filename empty, so the next line steps back
    // to "/a/b"; the staging folder's name is built from that filename.
    fs::path target = fs::absolute(targetFolder).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    return extractChecked(zipPath, target, limits);
  } catch (const std::exception& exception) {
    return failure(std::string("cannot extract: ") + exception.what());
  }
}

}  // namespace plat
