#pragma once

#include "platform/photos/ChangeRequest.h"
#include "platform/photos/LibraryModel.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace plat::photos {

// Carries out a ChangeRequest on a model and on the library's folder: new
// albums become folders (made before anything else), new photos are copied
// in (into their album's folder when the same change adds them to one). All or nothing: on the first
// operation that cannot be done, the files and folders made so far are
// removed and the error says why. Removing photos or albums changes the
// library's lists only; files on disk are never deleted.
class ChangeApplier {
 public:
  explicit ChangeApplier(std::filesystem::path libraryFolder) : folder_(std::move(libraryFolder)) {}

  bool apply(const ChangeRequest& request, LibraryModel& model, std::string& error);
  // Identifier given to a placeholder by the last successful apply.
  std::string resolved(const std::string& identifier) const;

 private:
  bool createAlbum(const ChangeRequest::Operation& operation, LibraryModel& model, std::string& error);
  bool createAsset(const ChangeRequest::Operation& operation, const ChangeRequest& request,
                   LibraryModel& model, std::string& error);
  bool addAssets(const ChangeRequest::Operation& operation, LibraryModel& model, std::string& error);
  std::filesystem::path destinationFolder(const std::string& placeholder, const ChangeRequest& request,
                                          const LibraryModel& model) const;
  void rollback();

  std::filesystem::path folder_;
  std::map<std::string, std::string> placeholders_;
  std::vector<std::filesystem::path> createdFiles_;
  std::vector<std::filesystem::path> createdFolders_;
};

}  // namespace plat::photos
