#pragma once

#include "platform/photos/Asset.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/FetchResult.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plat::photos {

// One state of a photo library: its assets in library order (creation date,
// then arrival) and its albums. A value: the library swaps whole models on
// every change, so a fetch or a change report reads a state that no other
// thread alters.
class LibraryModel {
 public:
  struct Album {
    std::string identifier;
    std::string title;
    AssetCollectionSubtype subtype = AssetCollectionSubtype::AlbumRegular;
    std::vector<std::string> assetIdentifiers;
    std::filesystem::path folder;  // where files saved into it go; empty for none
  };

  // Ids of the smart albums, which every library has.
  static std::string smartAlbumIdentifier(AssetCollectionSubtype subtype);
  // Smart albums list what the library holds within this span before its newest photo.
  static constexpr double kRecentSpanSeconds = 30 * 24 * 3600.0;

  void addAsset(std::shared_ptr<const Asset> asset);
  void replaceAsset(std::shared_ptr<const Asset> asset);
  bool removeAsset(const std::string& identifier);
  std::shared_ptr<const Asset> asset(const std::string& identifier) const;
  const std::vector<std::shared_ptr<const Asset>>& assets() const { return assets_; }

  void addAlbum(Album album);
  bool removeAlbum(const std::string& identifier);
  const Album* album(const std::string& identifier) const;
  Album* album(const std::string& identifier);
  const std::vector<Album>& albums() const { return albums_; }

  // With a selection, only those assets are visible (limited access).
  void setLimitedSelection(std::optional<std::set<std::string>> selection) {
    limited_ = std::move(selection);
  }
  const std::optional<std::set<std::string>>& limitedSelection() const { return limited_; }

  // Queries; `visibleOnly` applies the limited selection.
  std::shared_ptr<const AssetCollection> collection(const std::string& identifier, bool visibleOnly) const;
  FetchResult<AssetCollection> collections(const FetchQuery& query, bool visibleOnly) const;
  FetchResult<Asset> assetsFor(const FetchQuery& query, bool visibleOnly) const;

 private:
  std::vector<std::shared_ptr<const Asset>> visibleAssets(bool visibleOnly) const;
  std::vector<std::shared_ptr<const Asset>> smartAlbumAssets(AssetCollectionSubtype subtype,
                                                             bool visibleOnly) const;
  std::vector<std::shared_ptr<const Asset>> albumAssets(const Album& album, bool visibleOnly) const;
  std::vector<std::shared_ptr<const AssetCollection>> allCollections(bool visibleOnly) const;
  bool isVisible(const std::string& identifier, bool visibleOnly) const;

  std::vector<std::shared_ptr<const Asset>> assets_;
  std::vector<Album> albums_;
  std::optional<std::set<std::string>> limited_;
};

}  // namespace plat::photos
