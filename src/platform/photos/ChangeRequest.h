#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plat::photos {

// The edits of one library change, recorded in order inside the change
// block and applied together afterwards: all or nothing. Objects created in
// the same change are named by the placeholder identifiers returned here.
class ChangeRequest {
 public:
  struct Operation {
    enum class Kind { CreateAsset, CreateAlbum, AddAssets, DeleteAssets, DeleteAlbums, SetFavorite };
    Kind kind;
    std::string placeholder;           // CreateAsset, CreateAlbum
    std::filesystem::path file;        // CreateAsset
    std::string title;                 // CreateAlbum
    std::string collection;            // AddAssets
    std::vector<std::string> targets;  // AddAssets, DeleteAssets, DeleteAlbums, SetFavorite
    bool flag = false;                 // SetFavorite
    bool shareFile = false;            // CreateAsset: the library may take the file's bytes as they are
  };

  // The file is copied into the library; the caller may delete it afterwards.
  std::string creationRequestForAssetFromImageAtFileURL(const std::filesystem::path& file);
  // For a file nobody writes again (a finished export): the library links it
  // in where its folder is on the same disk, without copying its bytes, and
  // copies it otherwise. The caller may delete its own name for the file.
  std::string creationRequestForAssetFromFinishedFile(const std::filesystem::path& file);
  std::string creationRequestForAssetCollectionWithTitle(const std::string& title);
  void addAssetsToCollection(const std::string& collection, std::vector<std::string> assets);
  void deleteAssets(std::vector<std::string> assets);
  void deleteAssetCollections(std::vector<std::string> collections);
  void setFavorite(const std::string& asset, bool favorite);

  const std::vector<Operation>& operations() const { return operations_; }
  static bool isPlaceholder(const std::string& identifier);

 private:
  std::string newPlaceholder();
  std::vector<Operation> operations_;
  int placeholders_ = 0;
};

}  // namespace plat::photos
