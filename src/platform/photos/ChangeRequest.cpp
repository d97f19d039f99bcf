/*
 * Records edits to a photo library as a list of operations, without carrying them out or checking
 * the arguments. Every recording method appends one Operation with the fields its kind uses, so
 * the list keeps the order of the calls. The methods that create an asset or album also return a
 * placeholder identifier, which later calls on the same request can use to name the new object.
 */
#include "platform/photos/ChangeRequest.h"

namespace plat::photos {

namespace {
constexpr std::string_view kPlaceholderPrefix = "placeholder/";
}

// The counter is raised before use, so the first result is "placeholder/1". It belongs to this
// request: a second ChangeRequest starts at 1 again, so a placeholder means nothing outside its
// own request.
std::string ChangeRequest::newPlaceholder() {
  return std::string(kPlaceholderPrefix) + std::to_string(++placeholders_);
}

bool ChangeRequest::isPlaceholder(const std::string& identifier) {
  return identifier.starts_with(kPlaceholderPrefix);
}

std::string ChangeRequest::creationRequestForAssetFromImageAtFileURL(const std::filesystem::path& file) {
  Operation operation{Operation::Kind::CreateAsset};
  operation.placeholder = newPlaceholder();
  operation.file = file;
  operations_.push_back(operation);
  return operation.placeholder;
}

std::string ChangeRequest::creationRequestForAssetFromFinishedFile(const std::filesystem::path& file) {
  const std::string placeholder = creationRequestForAssetFromImageAtFileURL(file);
  // back() is the operation the call above has just appended, so nothing may be recorded in
  // between.
  operations_.back().shareFile = true;
  return placeholder;
}

std::string ChangeRequest::creationRequestForAssetCollectionWithTitle(const std::string& title) {
  Operation operation{Operation::Kind::CreateAlbum};
  operation.placeholder = newPlaceholder();
  operation.title = title;
  operations_.push_back(operation);
  return operation.placeholder;
}

void ChangeRequest::addAssetsToCollection(const std::string& collection, std::vector<std::string> assets) {
  Operation operation{Operation::Kind::AddAssets};
  operation.collection = collection;
  operation.targets = std::move(assets);
  operations_.push_back(std::move(operation));
}

void ChangeRequest::deleteAssets(std::vector<std::string> assets) {
  Operation operation{Operation::Kind::DeleteAssets};
  operation.targets = std::move(assets);
  operations_.push_back(std::move(operation));
}

void ChangeRequest::deleteAssetCollections(std::vector<std::string> collections) {
  Operation operation{Operation::Kind::DeleteAlbums};
  operation.targets = std::move(collections);
  operations_.push_back(std::move(operation));
}

void ChangeRequest::setFavorite(const std::string& asset, bool favorite) {
  Operation operation{Operation::Kind::SetFavorite};
  operation.targets = {asset};
  operation.flag = favorite;
  operations_.push_back(std::move(operation));
}

}  // namespace plat::photos
