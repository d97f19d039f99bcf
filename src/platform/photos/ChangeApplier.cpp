/*
 * Carries out a change request on disk and in the library model together. Albums are created in a
 * first pass and the other operations follow in request order. New items record their real
 * identifiers in placeholders_, through which later operations find them. Created files and
 * folders are noted as they appear, so that a failing step can have them removed again.
 */
#include "platform/photos/ChangeApplier.h"

#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ScratchFolder.h"
#include "platform/photos/LibraryFolderScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace plat::photos {

namespace {

// A folder name that stays one level inside the library folder.
std::string folderNameFor(const std::string& title) {
  // Slashes would add folder levels and a null character would cut the path short in system calls.
  // Names that are empty or start with a dot get a prefix: "a/b" becomes "a_b", ".." becomes
  // "_..", and "" becomes "_".
  std::string name = title;
  std::replace(name.begin(), name.end(), '/', '_');
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == ".." || name.starts_with(".")) name = "_" + name;
  return name;
}

// "name.jpg", then "name 2.jpg", "name 3.jpg", ...
fs::path numberedPath(const fs::path& folder, const fs::path& fileName, int number) {
  // The number goes before the last extension only: "photo.tar.gz" with number 2 becomes
  // "photo.tar 2.gz".
  if (number < 2) return folder / fileName;
  return folder / (fileName.stem().string() + " " + std::to_string(number) + fileName.extension().string());
}

fs::path unusedPath(const fs::path& folder, const fs::path& fileName) {
  fs::path candidate = folder / fileName;
  for (int number = 2; FileUtils::exists(candidate); ++number)
    candidate = numberedPath(folder, fileName, number);
  return candidate;
}

// A failed flush is only a warning; the file stays in place and the change goes on.
void syncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0)
    logWarning("Cannot flush {} to disk: {}", path.string(), std::strerror(errno));
  if (fd >= 0) ::close(fd);
}

// A second name for the file under the first unused numbered name: no bytes
// copied, and link() never replaces a file that is there, even one that
// appeared since the folder was looked at. Empty where the folder is on
// another disk or links are not allowed there.
fs::path linkedPath(const fs::path& from, const fs::path& folder, const fs::path& fileName) {
  constexpr int kTries = 10000;
  for (int number = 1; number <= kTries; ++number) {
    const fs::path candidate = numberedPath(folder, fileName, number);
    if (::link(from.c_str(), candidate.c_str()) == 0) {
      // On disk as durably as a copy would be, whatever the writer of the file did.
      if (!ScratchFolder::contains(candidate)) {
        // The file's contents are flushed first, then the folder, because the new name is stored
        // in the folder and not in the file.
        syncPath(candidate, O_RDONLY);
        syncPath(folder, O_RDONLY | O_DIRECTORY);
      }
      return candidate;
    }
    // The name is taken, so the next number is tried: "a.jpg", then "a 2.jpg".
    if (errno == EEXIST) continue;
    // These errors are the expected reasons why a link cannot be made, so they pass without a
    // warning. In either case the empty path makes createAsset() copy the file instead.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
      logWarning("Cannot link {} into the library ({}); copying it", from.string(), std::strerror(errno));
    return {};
  }
  logError("No unused name for {} in {}", fileName.string(), folder.string());
  return {};
}

// Through a temporary name beside the destination, so that a copy cut short
// (a full disk) leaves no partial picture in the library; the stream logs
// why a write failed.
bool copyWhole(const fs::path& from, const fs::path& to) {
  constexpr std::streamsize kChunk = 1 << 20;
  std::ifstream in(from, std::ios::binary);
  AtomicFileStream out(to);
  std::vector<uint8_t> chunk(kChunk);
  // The last read usually comes up short and ends the loop, but its bytes are still appended
  // through gcount(): a file of 2.5 MiB goes through as 1, 1 and 0.5 MiB.
  while (in && !out.failed()) {
    in.read(reinterpret_cast<char*>(chunk.data()), kChunk);
    out.append(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(in.gcount())));
  }
  // Reaching the end sets eof and fail but not bad, so this catches real read errors. Returning
  // before commit() keeps the incomplete data from being committed.
  if (in.bad()) {
    logError("Cannot read {} to copy it into the library", from.string());
    return false;
  }
  return out.commit();
}

}  // namespace

// Identifiers that are not placeholders come back unchanged, so a request can mix existing items
// with ones it creates.
std::string ChangeApplier::resolved(const std::string& identifier) const {
  const auto found = placeholders_.find(identifier);
  return found == placeholders_.end() ? identifier : found->second;
}

// The model is edited in place and rollback() covers only the disk. After a false return the model
// can hold part of the change, so a caller that needs it unchanged must pass a copy.
bool ChangeApplier::apply(const ChangeRequest& request, LibraryModel& model, std::string& error) {
  using Kind = ChangeRequest::Operation::Kind;
  // Albums first, so that a photo created in the same change can be copied
  // straight into its album's folder.
  for (const auto& operation : request.operations()) {
    if (operation.kind == Kind::CreateAlbum && !createAlbum(operation, model, error)) {
      rollback();
      return false;
    }
  }
  for (const auto& operation : request.operations()) {
    bool done = true;
    switch (operation.kind) {
      // Already done in the first pass.
      case Kind::CreateAlbum:
        break;
      case Kind::CreateAsset:
        done = createAsset(operation, request, model, error);
        break;
      case Kind::AddAssets:
        done = addAssets(operation, model, error);
        break;
      case Kind::DeleteAssets:
        for (const auto& id : operation.targets) model.removeAsset(resolved(id));
        break;
      case Kind::DeleteAlbums:
        for (const auto& id : operation.targets) model.removeAlbum(resolved(id));
        break;
      case Kind::SetFavorite:
        // Needs at least one target, and only the first is used. An asset the model does not have
        // is passed over without failing the change.
        if (auto asset = model.asset(resolved(operation.targets.front()))) {
          model.replaceAsset(std::make_shared<const Asset>(asset->withFavorite(operation.flag)));
        }
        break;
    }
    if (!done) {
      rollback();
      return false;
    }
  }
  return true;
}

bool ChangeApplier::createAlbum(const ChangeRequest::Operation& operation, LibraryModel& model,
                                std::string& error) {
  // If "Trip" exists on disk, the folder becomes "Trip 2", then "Trip 3".
  fs::path albumFolder = folder_ / folderNameFor(operation.title);
  for (int number = 2; FileUtils::exists(albumFolder); ++number) {
    albumFolder = folder_ / (folderNameFor(operation.title) + " " + std::to_string(number));
  }
  if (!FileUtils::createDirectories(albumFolder)) {
    error = "cannot create the album folder " + albumFolder.string();
    return false;
  }
  // Noted only once the folder has been made, so a failed creation leaves nothing here for
  // rollback().
  createdFolders_.push_back(albumFolder);
  LibraryModel::Album album;
  // Taken from the final folder name, not the title: a second album titled "Trip" is identified by
  // "Trip 2" but still shows "Trip".
  album.identifier = LibraryFolderScanner::albumIdentifier(albumFolder.filename().string());
  album.title = operation.title;
  album.folder = albumFolder;
  placeholders_[operation.placeholder] = album.identifier;
  model.addAlbum(std::move(album));
  return true;
}

// The first AddAssets operation that names the photo and leads to an album with a folder decides,
// so a photo added to two such albums is stored in the first one's folder. This looks ahead in the
// request and relies on the album pass having filled placeholders_.
fs::path ChangeApplier::destinationFolder(const std::string& placeholder, const ChangeRequest& request,
                                          const LibraryModel& model) const {
  for (const auto& operation : request.operations()) {
    if (operation.kind != ChangeRequest::Operation::Kind::AddAssets) continue;
    // Compares the raw placeholder, since the photo has no real identifier until its file is in
    // place.
    if (std::find(operation.targets.begin(), operation.targets.end(), placeholder) ==
        operation.targets.end()) {
      continue;
    }
    const LibraryModel::Album* album = model.album(resolved(operation.collection));
    // An album without a folder does not end the search; a later operation may still supply one.
    if (album && !album->folder.empty()) return album->folder;
  }
  return folder_;
}

bool ChangeApplier::createAsset(const ChangeRequest::Operation& operation, const ChangeRequest& request,
                                LibraryModel& model, std::string& error) {
  if (!FileUtils::isRegularFile(operation.file) || !LibraryFolderScanner::isImageFileName(operation.file)) {
    error = "not an image file: " + operation.file.string();
    return false;
  }
  const fs::path folder = destinationFolder(operation.placeholder, request, model);
  fs::path destination;
  // An empty path, whether sharing was not asked for or the link failed, leads to the copy below.
  if (operation.shareFile) destination = linkedPath(operation.file, folder, operation.file.filename());
  if (destination.empty()) {
    destination = unusedPath(folder, operation.file.filename());
    if (!copyWhole(operation.file, destination)) {
      error = "cannot copy " + operation.file.string() + " into the library";
      return false;
    }
  }
  // Noted before the image is examined, so that a file that turns out to be unreadable is removed
  // by rollback().
  createdFiles_.push_back(destination);
  auto asset = LibraryFolderScanner::assetForFile(destination, folder_);
  if (!asset) {
    error = "not a readable image: " + operation.file.string();
    return false;
  }
  // AddAssets operations find the new photo through this entry, so its CreateAsset has to come
  // earlier in the request.
  placeholders_[operation.placeholder] = asset->localIdentifier();
  model.addAsset(asset);
  return true;
}

bool ChangeApplier::addAssets(const ChangeRequest::Operation& operation, LibraryModel& model,
                              std::string& error) {
  LibraryModel::Album* album = model.album(resolved(operation.collection));
  if (!album) {
    error = "no user album " + operation.collection;
    return false;
  }
  for (const std::string& target : operation.targets) {
    const std::string id = resolved(target);
    if (!model.asset(id)) {
      error = "no asset " + target;
      return false;
    }
    // Keeps each identifier once and in order of arrival: adding a, a, b to an album holding b
    // gives b, a.
    if (std::find(album->assetIdentifiers.begin(), album->assetIdentifiers.end(), id) ==
        album->assetIdentifiers.end()) {
      album->assetIdentifiers.push_back(id);
    }
  }
  return true;
}

// Files go first because they may lie inside the created album folders. Removing a linked file
// drops only the library's name for it; the source keeps its own.
void ChangeApplier::rollback() {
  for (const fs::path& file : createdFiles_) FileUtils::remove(file);
  for (auto folder = createdFolders_.rbegin(); folder != createdFolders_.rend(); ++folder)
    FileUtils::remove(*folder);
  // Emptied so that a second rollback does not remove the same paths again, which may by then
  // belong to something else.
  createdFiles_.clear();
  createdFolders_.clear();
}

}  // namespace plat::photos
