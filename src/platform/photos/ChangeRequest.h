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
  };

  // The file is copied into the library; the caller may delete it afterwards.
  std::string creationRequestForAssetFromImageAtFileURL(const std::filesystem::path& file);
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
