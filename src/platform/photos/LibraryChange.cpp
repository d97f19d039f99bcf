/*
 * Compares the library models before and after a change to tell an observer what became of a
 * collection or fetch result it holds. Both questions are answered on demand from the two models,
 * and an empty optional means nothing to update.
 */
#include "platform/photos/LibraryChange.h"

#include <algorithm>

namespace plat::photos {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::optional<ObjectChangeDetails> LibraryChange::changeDetailsForObject(
    const AssetCollection& collection) const {
  const auto after = after_->collection(collection.localIdentifier(), visibleOnly_);
  if (!after) return ObjectChangeDetails{true, nullptr};
  const LibraryModel::Album* oldAlbum = before_->album(collection.localIdentifier());
  const LibraryModel::Album* newAlbum = after_->album(collection.localIdentifier());
  // Membership is compared as an ordered list, so rearranging an album's assets counts as a
  // change.
  const bool albumChanged =
      oldAlbum && newAlbum &&
      (oldAlbum->title != newAlbum->title || oldAlbum->assetIdentifiers != newAlbum->assetIdentifiers);
  const bool appeared = !oldAlbum && newAlbum;
  if (!albumChanged && !appeared) return std::nullopt;
  return ObjectChangeDetails{false, after};
}

std::optional<FetchResultChangeDetails> LibraryChange::changeDetailsForFetchResult(
    const FetchResult<Asset>& result) const {
  FetchResultChangeDetails details;
  details.fetchResultAfterChanges = after_->assetsFor(result.query(), visibleOnly_);
  const auto oldIds = result.identifiers();
  const auto newIds = details.fetchResultAfterChanges.identifiers();
  for (const std::string& id : newIds) {
    if (!contains(oldIds, id)) {
      // Insertions are judged against the held result, alterations by comparing the two models.
      details.insertedIdentifiers.push_back(id);
    } else if (before_->asset(id) != after_->asset(id)) {
      details.changedIdentifiers.push_back(id);
    }
  }
  for (const std::string& id : oldIds) {
    if (!contains(newIds, id)) details.removedIdentifiers.push_back(id);
  }
  // A mere reordering, such as a, b becoming b, a, is still reported, with all three identifier
  // lists empty.
  const bool same = oldIds == newIds && details.changedIdentifiers.empty();
  if (same) return std::nullopt;
  return details;
}

}  // namespace plat::photos
